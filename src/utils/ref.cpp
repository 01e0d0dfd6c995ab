#include "utils/ref.h"

namespace qv {

void refcount_release(const RefCounted* object) {
    if (refcount_add(object->references_, -1) == 1) delete object;
}

}  // namespace qv
