// The members of UTErrorCode as callers built with Microsoft's C++ ABI see them; qvlib10.def gives each its decorated
// name. In that ABI the object is the first argument, and constructors return it.
#include <new>

#include "utils/error_code.h"

extern "C" {

// The caller owns the memory and must supply enough of it, suitably aligned. Nothing is allocated
// here, so the result is the address passed in.
UTErrorCode* error_code_construct(void* self) {
    return new (self) UTErrorCode;
}

// Functions with C linkage cannot be overloaded, so each overload of the constructor, and likewise
// of set and equal, needs a name of its own here.
UTErrorCode* error_code_construct_typed(void* self, UTErrorType type, uint32_t code) {
    return new (self) UTErrorCode{type, code};
}

UTErrorCode* error_code_construct_db_init(void* self, a_db_init_error error) {
    return new (self) UTErrorCode{error};
}

// A reference is returned as an address in this ABI, so the caller gets the assigned object back
// and can chain assignments.
UTErrorCode* error_code_assign(UTErrorCode* self, const UTErrorCode* other) {
    return &(*self = *other);
}

UTErrorType error_code_get_type(const UTErrorCode* self) {
    return self->get_type();
}

uint32_t error_code_get_code(const UTErrorCode* self) {
    return self->get_code();
}

uint32_t error_code_get_posix_equivalent(const UTErrorCode* self) {
    return self->get_posix_equivalent();
}

void error_code_set_typed(UTErrorCode* self, UTErrorType type, uint32_t code) {
    self->set(type, code);
}

void error_code_set_db_init(UTErrorCode* self, a_db_init_error error) {
    self->set(error);
}

void error_code_clear(UTErrorCode* self) {
    self->clear();
}

// The bool is widened to a full unsigned of 0 or 1, so a caller may read more than the lowest byte
// of the result.
unsigned error_code_equal_typed(const UTErrorCode* self, UTErrorType type, uint32_t code) {
    return unsigned{self->equal(type, code)};
}

unsigned error_code_equal(const UTErrorCode* self, const UTErrorCode* other) {
    return unsigned{self->equal(*other)};
}

// Goes through the operator, whereas error_code_equal calls the member equal().
unsigned error_code_same(const UTErrorCode* self, const UTErrorCode* other) {
    return unsigned{*self == *other};
}

unsigned error_code_different(const UTErrorCode* self, const UTErrorCode* other) {
    return unsigned{*self != *other};
}

unsigned error_code_is_error(const UTErrorCode* self) {
    return unsigned{self->is_error()};
}

unsigned error_code_is_okay(const UTErrorCode* self) {
    return unsigned{self->is_okay()};
}

unsigned error_code_is_disk_full(const UTErrorCode* self) {
    return unsigned{self->is_disk_full()};
}

}  // extern "C"
