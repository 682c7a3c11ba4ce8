// C functions for the external-call tests of the script engine.
#include <cstdint>
#include <cstring>

extern "C" {

int32_t ext_add(int32_t a, int32_t b) { return a + b; }
int16_t ext_neg16(int16_t a) { return int16_t(-a); }
// A null pointer gives -1, which a script can tell from the 0 of an empty string.
int32_t ext_len(const char* s) { return s ? int32_t(std::strlen(s)) : -1; }
uint8_t ext_odd(int32_t a) { return uint8_t(a & 1); }
int32_t ext_byte(uint8_t b) { return b; }
int32_t ext_sum5(int32_t a, int16_t b, int32_t c, uint8_t d, const char* e) {
  return a + b + c + d + int32_t(std::strlen(e));
}
// Counts ext_touch calls for as long as the library stays loaded; nothing here resets it.
int32_t ext_calls = 0;
void ext_touch() { ++ext_calls; }
int32_t ext_touched() { return ext_calls; }

}
