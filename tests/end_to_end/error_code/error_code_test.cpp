// UTErrorCode as a program built with Microsoft's C++ ABI reaches it: by the decorated names of its members.
#include <windows.h>

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace {

enum error_type : uint32_t { runtime, windows, db_init };

struct ErrorCode {
    uint32_t type;
    int32_t code;

    bool operator==(const ErrorCode&) const = default;
};

template <class Result, class... Args>
Result call(const char* member, const char* signature, ErrorCode& object, Args... arguments) {
    static const HMODULE library = LoadLibraryA("qvlib10.dll");
    const std::string name = std::string{member} + "UTErrorCode@@" + signature;
    const auto entry = reinterpret_cast<void (*)()>(GetProcAddress(library, name.c_str()));
    if (entry == nullptr) {
        ADD_FAILURE() << "not exported: " << name;
        return Result();
    }
    return reinterpret_cast<Result (*)(ErrorCode*, Args...)>(entry)(&object, arguments...);
}

TEST(ErrorCodeExports, ConstructAssignAndSet) {
    ErrorCode error{9, 9};
    EXPECT_EQ(call<ErrorCode*>("??0", "QEAA@XZ", error), &error);
    EXPECT_EQ(error, (ErrorCode{runtime, 0}));
    EXPECT_EQ(call<ErrorCode*>("??0", "QEAA@W4UTErrorType@@K@Z", error, windows, 5), &error);
    EXPECT_EQ(call<uint32_t>("?get_type@", "QEBA?AW4UTErrorType@@XZ", error), windows);
    EXPECT_EQ(call<uint32_t>("?get_code@", "QEBAKXZ", error), 5U);
    EXPECT_EQ(call<ErrorCode*>("??0", "QEAA@W4a_db_init_error@@@Z", error, -29999), &error);
    EXPECT_EQ(error, (ErrorCode{db_init, -29999}));

    const ErrorCode other{windows, 112};
    EXPECT_EQ(call<ErrorCode*>("??4", "QEAAAEAV0@AEBV0@@Z", error, &other), &error);
    EXPECT_EQ(error, other);
    call<void>("?set@", "QEAAXW4UTErrorType@@K@Z", error, runtime, 28);
    EXPECT_EQ(error, (ErrorCode{runtime, 28}));
    call<void>("?set@", "QEAAXW4a_db_init_error@@@Z", error, -29958);
    EXPECT_EQ(error, (ErrorCode{db_init, -29958}));
    call<void>("?clear@", "QEAAXXZ", error);
    EXPECT_EQ(error, (ErrorCode{runtime, 0}));
}

TEST(ErrorCodeExports, CompareAndTakeNoErrorAsTheSameInEveryType) {
    struct Case {
        ErrorCode left, right;
        unsigned same, equal;
    };
    for (Case c : {Case{{runtime, 0}, {windows, 0}, 1, 0}, Case{{windows, 5}, {windows, 5}, 1, 1},
                   Case{{runtime, 5}, {windows, 5}, 0, 0}, Case{{windows, 0}, {windows, 5}, 0, 0}}) {
        EXPECT_EQ(call<unsigned>("??8", "QEBAIAEBV0@@Z", c.left, &c.right), c.same);
        EXPECT_EQ(call<unsigned>("??9", "QEBAIAEBV0@@Z", c.left, &c.right), 1 - c.same);
        EXPECT_EQ(call<unsigned>("?equal@", "QEBAIAEBV1@@Z", c.left, &c.right), c.equal);
        EXPECT_EQ(call<unsigned>("?equal@", "QEBAIW4UTErrorType@@K@Z", c.left, c.right.type, c.right.code), c.equal);
        EXPECT_EQ(call<unsigned>("?is_okay@", "QEBAIXZ", c.left), c.left.code == 0 ? 1U : 0U);
        EXPECT_EQ(call<unsigned>("?is_error@", "QEBAIXZ", c.left), c.left.code == 0 ? 0U : 1U);
    }
}

TEST(ErrorCodeExports, TranslateToPosixNumbers) {
    constexpr uint32_t disk_full = 28;
    std::pair<ErrorCode, uint32_t> cases[] = {
        {{runtime, 28}, disk_full},
        {{windows, 0}, 0},
        {{windows, 1}, 22},
        {{windows, 18}, 2},
        {{windows, 30}, 13},
        {{windows, 37}, 22},
        {{windows, 112}, disk_full},
        {{windows, 195}, 8},
        {{windows, 203}, 22},
        {{windows, 1816}, 12},
        {{db_init, 0}, 0},
        {{db_init, 7}, 7},
        {{db_init, -30001}, 4294937295},
        {{db_init, -30000}, 22},
        {{db_init, -29984}, 2},
        {{db_init, -29958}, disk_full},
        {{db_init, -29952}, 22},
        {{db_init, -29951}, 4294937345},
        {{5, 28}, 0},
    };
    for (auto& [error, posix] : cases) {
        SCOPED_TRACE(error.code);
        EXPECT_EQ(call<uint32_t>("?get_posix_equivalent@", "QEBAKXZ", error), posix);
        EXPECT_EQ(call<unsigned>("?is_disk_full@", "QEAAIXZ", error), posix == disk_full ? 1U : 0U);
    }
}

}  // namespace
