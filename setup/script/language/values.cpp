// Freeing heap objects one at a time, however deeply they nest.
#include "setup/script/language/values.h"

namespace {

thread_local bool destroying = false;
thread_local std::vector<HeapObject*> pending;

}  // namespace

void DestroyHeapObject(HeapObject* o) {
  if (destroying) {
    pending.push_back(o);
    return;
  }
  destroying = true;
  delete o;
  while (!pending.empty()) {
    HeapObject* next = pending.back();
    pending.pop_back();
    delete next;
  }
  destroying = false;
}
