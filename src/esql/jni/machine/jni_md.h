// The machine types that jni.h asks for, on 64-bit Windows. The .def file does the exporting.
#pragma once

#include <cstdint>

#define JNIEXPORT
#define JNIIMPORT
#define JNICALL

using jbyte = int8_t;
using jint = int32_t;
using jlong = int64_t;
