/*
 * Converts strings between Java and the natives through byte arrays, using the constructors and
 * getBytes of java.lang.String. JavaStrings looks up the class and its method ids once and both
 * conversions rely on them, so the object must pass its bool test first. The Java objects made on
 * the way are held in LocalRefs, which release them on return.
 */
#include "esql/jni/java.h"

#include "utils/strings.h"

namespace qv {

// FindClass must not run with an exception pending, so the class is then null, and so are the ids
// asked of it.
JavaClass::JavaClass(JNIEnv& env, const char* name)
    : env_{env}, class_{local_ref<jclass>(env, env.ExceptionCheck() ? nullptr : env.FindClass(name))} {}

jmethodID JavaClass::method(const char* name, const char* signature) const {
    return class_ && !env_.ExceptionCheck() ? env_.GetMethodID(get(), name, signature) : nullptr;
}

JavaStrings::JavaStrings(JNIEnv& env)
    : env_{env},
      class_{env, "java/lang/String"},
      copy_{class_.constructor("(Ljava/lang/String;)V")},
      from_bytes_{class_.constructor("([BII)V")},
      get_bytes_{class_.method("getBytes", "()[B")} {}

std::optional<std::string> JavaStrings::to_text(jstring string) const {
    // Copying a null string throws, where calling a method of it would crash.
    const auto copy = local_ref<jstring>(env_, env_.NewObject(class_.get(), copy_, string));
    if (!copy) return std::nullopt;
    const auto bytes = local_ref<jbyteArray>(env_, env_.CallObjectMethod(copy.get(), get_bytes_));
    if (env_.ExceptionCheck() || !bytes) return std::nullopt;

    const jsize length = env_.GetArrayLength(bytes.get());
    std::string text(length, '\0');
    env_.GetByteArrayRegion(bytes.get(), 0, length, reinterpret_cast<jbyte*>(text.data()));
    // Cuts at the first zero byte: the bytes a, b, 0, c leave a text of two.
    text.resize(str_view(text).size());
    return text;
}

LocalRef<jstring> JavaStrings::from_text(std::string_view text) const {
    const auto length = static_cast<jsize>(text.size());
    const auto bytes = local_ref<jbyteArray>(env_, env_.NewByteArray(length));
    if (!bytes) return nullptr;
    env_.SetByteArrayRegion(bytes.get(), 0, length, reinterpret_cast<const jbyte*>(text.data()));
    return local_ref<jstring>(env_, env_.NewObject(class_.get(), from_bytes_, bytes.get(), jint{0}, length));
}

}  // namespace qv
