// The few things that the natives ask of Java. Nothing here outlives the native call that made it. Whatever fails may
// leave a Java exception pending, after which the native must return without asking for more.
#pragma once

#include <jni.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace qv {

struct LocalRefDeleter {
    void operator()(jobject object) const { env->DeleteLocalRef(object); }

    JNIEnv* env = nullptr;
};

// Owns a local reference, of which a native may hold only so many.
template <class Reference>
using LocalRef = std::unique_ptr<std::remove_pointer_t<Reference>, LocalRefDeleter>;

template <class Reference>
[[nodiscard]] LocalRef<Reference> local_ref(JNIEnv& env, jobject object) {
    return {static_cast<Reference>(object), {&env}};
}

class JavaClass {
public:
    JavaClass(JNIEnv& env, const char* name);

    // Null when the class or the method is missing, or an exception is pending.
    [[nodiscard]] jmethodID method(const char* name, const char* signature) const;
    [[nodiscard]] jmethodID constructor(const char* signature) const { return method("<init>", signature); }

    [[nodiscard]] jclass get() const { return class_.get(); }

private:
    JNIEnv& env_;
    LocalRef<jclass> class_;
};

// Converts between Java strings and bytes in Java's default charset.
class JavaStrings {
public:
    explicit JavaStrings(JNIEnv& env);

    // False when java.lang.String is not what it should be; no conversion may be tried then.
    explicit operator bool() const { return copy_ != nullptr && from_bytes_ != nullptr && get_bytes_ != nullptr; }

    // Up to the first zero byte. Nothing for a null string.
    [[nodiscard]] std::optional<std::string> to_text(jstring string) const;

    // Null on failure.
    [[nodiscard]] LocalRef<jstring> from_text(std::string_view text) const;

private:
    JNIEnv& env_;
    JavaClass class_;
    jmethodID copy_;
    jmethodID from_bytes_;
    jmethodID get_bytes_;
};

}  // namespace qv
