// As much of a Java virtual machine as the natives use. It fails the test on what a real one would not forgive: a
// reference that is dead or was never released, or a call while an exception is pending.
#pragma once

#include <jni.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace qv::test {

struct JavaObject {
    std::string class_name;  // "[B" and "[Z" for the arrays, "java/lang/Class" for a class
    std::string bytes = {};  // of an array or string; an Integer's digits; a class's own name
    std::vector<std::string> elements = {};
};

class FakeJava : public JNIEnv {
public:
    FakeJava();
    ~FakeJava();

    // An argument for a native, which need not release it.
    jobject argument(JavaObject object);
    jstring string(const std::string& text);

    JavaObject& object(jobject reference);

    // The exception that is pending: its class and message.
    std::optional<JavaObject> thrown;

    // The class or method of this name does not exist.
    std::string missing;

private:
    friend struct FakeJavaFunctions;

    struct Reference {
        JavaObject* object;
        bool local;
        bool released = false;
    };

    std::deque<JavaObject> objects_;
    std::deque<Reference> references_;
    std::deque<std::string> methods_;
    int pinned_strings_ = 0;
};

}  // namespace qv::test
