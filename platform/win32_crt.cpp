// The few functions that compilers call on their own, even in a program that
// never calls them: copying and clearing of structures and buffers. Without a
// C runtime the image has to bring them itself.
#include <stddef.h>

#ifdef _MSC_VER
#pragma function(memset, memcpy, memmove, memcmp)
#endif

extern "C" {

void* memset(void* target, int value, size_t count) {
  unsigned char* out = static_cast<unsigned char*>(target);
  while (count-- > 0) *out++ = static_cast<unsigned char>(value);
  return target;
}

void* memcpy(void* target, const void* source, size_t count) {
  unsigned char* out = static_cast<unsigned char*>(target);
  const unsigned char* in = static_cast<const unsigned char*>(source);
  while (count-- > 0) *out++ = *in++;
  return target;
}

void* memmove(void* target, const void* source, size_t count) {
  unsigned char* out = static_cast<unsigned char*>(target);
  const unsigned char* in = static_cast<const unsigned char*>(source);
  if (out < in) {
    while (count-- > 0) *out++ = *in++;
  } else {
    while (count-- > 0) out[count] = in[count];
  }
  return target;
}

int memcmp(const void* left, const void* right, size_t count) {
  const unsigned char* a = static_cast<const unsigned char*>(left);
  const unsigned char* b = static_cast<const unsigned char*>(right);
  for (; count > 0; --count, ++a, ++b) {
    if (*a != *b) return *a < *b ? -1 : 1;
  }
  return 0;
}

}  // extern "C"
