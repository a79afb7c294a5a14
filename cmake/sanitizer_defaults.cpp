// Linked into every program of a sanitizer build: the address sanitizer's
// defaults for this project (ASAN_OPTIONS given at run time still come on top).
//
// intercept_tls_get_addr=0: the runtime's record of each thread's dynamically
// loaded thread-local blocks takes a block whose address lies 16 bytes into a
// page for one with the C library's old block header in front of it, and
// reads its start and size from there. The C library here allocates those
// blocks with malloc and no such header, so the record can name a range
// starting near address zero; the leak checker then scanned it at exit and
// its thread tracer died ("Tracer caught signal 11"), failing a program whose
// tests had all passed. Only the GL driver (loaded at run time, with threads
// of its own) has such blocks here; the project's own thread-locals are in
// the programs' static blocks, which the leak checker still scans.
extern "C" const char *__asan_default_options()
{
	return "intercept_tls_get_addr=0";
}
