// A libFuzzer program that fails on purpose on an input starting with 'x':
// the check that the kept-inputs runner reports a failing program as failed
// (a regression test that cannot fail would hide every fault it was kept for).
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 0 && data[0] == 'x')
		__builtin_trap();
	return 0;
}
