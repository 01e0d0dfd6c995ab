/*
 * A table of JNI functions works on plain C++ objects in place of a JVM. A FakeJava is itself the
 * JNIEnv that a native receives; a jobject in it is a pointer to a Reference, which points to a
 * JavaObject, and a jmethodID is a pointer to a string that spells out the method. A native's
 * calls go through the table to the static functions, which create, read or change these objects
 * and note exceptions in `thrown`. The destructor then checks that what was lent out came back.
 */
#include "fake_java.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace qv::test {

struct FakeJavaFunctions {
    static FakeJava& self(JNIEnv* env) { return static_cast<FakeJava&>(*env); }

    static FakeJava& enter(JNIEnv* env) {
        EXPECT_FALSE(self(env).thrown) << "a call while an exception is pending";
        return self(env);
    }

    // Deques keep their elements in place as they grow, and nothing is taken out of them, so the
    // pointers handed out as references stay valid as long as the FakeJava, and one already
    // released can still be recognized.
    template <class Type = jobject>
    static Type add(FakeJava& java, JavaObject object, bool local = true) {
        return reinterpret_cast<Type>(&java.references_.emplace_back(&java.objects_.emplace_back(object), local));
    }

    static std::nullptr_t raise(FakeJava& java, const char* class_name, const std::string& message = {}) {
        java.thrown = {class_name, message};
        return nullptr;
    }

    static const std::string& name_of(jmethodID method) { return *reinterpret_cast<std::string*>(method); }

    static jclass find_class(JNIEnv* env, const char* name) {
        FakeJava& java = enter(env);
        if (name == java.missing) return raise(java, "java/lang/NoClassDefFoundError");
        return add<jclass>(java, {"java/lang/Class", name});
    }

    // The ID's text is the class's own name, a dot, the method and its signature, as in
    // java/util/Vector.removeAllElements()V. Only the name in `missing` is refused here; a method
    // that the fake does not implement shows up where it is called.
    static jmethodID get_method(JNIEnv* env, jclass owner, const char* name, const char* signature) {
        FakeJava& java = enter(env);
        if (name == java.missing) return raise(java, "java/lang/NoSuchMethodError");
        return reinterpret_cast<jmethodID>(
            &java.methods_.emplace_back(java.object(owner).bytes + "." + name + signature));
    }

    static jobject new_object(JNIEnv* env, jclass type, jmethodID constructor, va_list arguments) {
        FakeJava& java = enter(env);
        const std::string class_name = java.object(type).bytes;
        if (name_of(constructor) == "java/lang/Integer.<init>(I)V") {
            return add(java, {class_name, std::to_string(va_arg(arguments, jint))});
        }
        const jobject source = va_arg(arguments, jobject);
        if (source == nullptr) return raise(java, "java/lang/NullPointerException");
        if (name_of(constructor) == "java/lang/String.<init>([BII)V") {
            // The offset is read in a statement of its own because the order in which a call's
            // arguments are evaluated is not fixed, and the length must be taken second.
            const jint offset = va_arg(arguments, jint);
            return add(java, {class_name, java.object(source).bytes.substr(offset, va_arg(arguments, jint))});
        }
        EXPECT_EQ(name_of(constructor), "java/lang/String.<init>(Ljava/lang/String;)V");
        return add(java, java.object(source));
    }

    static jobject call_object_method(JNIEnv* env, jobject string, jmethodID method, va_list /*arguments*/) {
        EXPECT_EQ(name_of(method), "java/lang/String.getBytes()[B");
        return add(enter(env), {"[B", self(env).object(string).bytes});
    }

    static void call_void_method(JNIEnv* env, jobject vector, jmethodID method, va_list arguments) {
        std::vector<std::string>& elements = enter(env).object(vector).elements;
        if (name_of(method) == "java/util/Vector.removeAllElements()V") return elements.clear();
        EXPECT_EQ(name_of(method), "java/util/Vector.addElement(Ljava/lang/Object;)V");
        elements.push_back(self(env).object(va_arg(arguments, jobject)).bytes);
    }

    template <class Array, class Element>
    static void set_region(JNIEnv* env, Array array, jsize start, jsize length, const Element* elements) {
        std::string& bytes = enter(env).object(array).bytes;
        // On a failure this returns before anything is written: one byte at 0 fits an array of
        // size 1, one byte at 1 makes 2 and does not.
        ASSERT_LE(static_cast<size_t>(start + length), bytes.size());
        std::copy_n(elements, length, bytes.begin() + start);
    }

    static void delete_reference(JNIEnv* /*env*/, jobject object) {
        auto& reference = *reinterpret_cast<FakeJava::Reference*>(object);
        // Fails for an argument, which is not local, and for a second release, since the exchange
        // returns the earlier state. There is no call of enter, because JNI allows this one while
        // an exception is pending.
        EXPECT_TRUE(reference.local && !std::exchange(reference.released, true));
    }

    // Filling in the forms that take a va_list is enough, since the variadic members of the C++
    // JNIEnv forward to them. Entries not set here stay null.
    static JNINativeInterface_ table() {
        JNINativeInterface_ table{};
        table.FindClass = find_class;
        table.GetMethodID = get_method;
        table.NewObjectV = new_object;
        table.CallObjectMethodV = call_object_method;
        table.CallVoidMethodV = call_void_method;
        table.SetByteArrayRegion = set_region;
        table.SetBooleanArrayRegion = set_region;
        table.DeleteLocalRef = delete_reference;
        table.ExceptionCheck = [](JNIEnv* env) -> jboolean { return self(env).thrown.has_value(); };
        table.ThrowNew = [](JNIEnv* env, jclass type, const char* message) -> jint {
            raise(enter(env), self(env).object(type).bytes.c_str(), message);
            return 0;
        };
        table.NewByteArray = [](JNIEnv* env, jsize length) {
            return add<jbyteArray>(enter(env), {"[B", std::string(length, '\0')});
        };
        table.GetArrayLength = [](JNIEnv* env, jarray array) -> jsize { return enter(env).object(array).bytes.size(); };
        table.GetByteArrayRegion = [](JNIEnv* env, jbyteArray array, jsize start, jsize length, jbyte* out) {
            std::ranges::copy(enter(env).object(array).bytes.substr(start, length), out);
        };
        table.GetStringUTFChars = [](JNIEnv* env, jstring string, jboolean* /*is_copy*/) {
            ++enter(env).pinned_strings_;
            return self(env).object(string).bytes.c_str();
        };
        table.ReleaseStringUTFChars = [](JNIEnv* env, jstring, const char*) { --self(env).pinned_strings_; };
        return table;
    }
};

FakeJava::FakeJava() {
    static const JNINativeInterface_ table = FakeJavaFunctions::table();
    functions = &table;
}

FakeJava::~FakeJava() {
    EXPECT_EQ(pinned_strings_, 0);
    for (const Reference& reference : references_) {
        // One comparison covers both rules: a local reference must have been released, an argument
        // must not.
        EXPECT_EQ(reference.released, reference.local)
            << reference.object->class_name << " " << reference.object->bytes;
    }
}

jobject FakeJava::argument(JavaObject object) {
    return FakeJavaFunctions::add(*this, std::move(object), false);
}

jstring FakeJava::string(const std::string& text) {
    return static_cast<jstring>(argument({"java/lang/String", text}));
}

JavaObject& FakeJava::object(jobject reference) {
    const auto& held = *reinterpret_cast<Reference*>(reference);
    // A released reference is reported, yet its object still exists, so the test can go on. Null
    // must not be passed.
    EXPECT_FALSE(held.released);
    return *held.object;
}

}  // namespace qv::test
