# Sourced by the build, test, run and CI scripts. glibc's malloc asks the
# kernel for transparent huge pages for its heaps (where the kernel gives them
# on request; elsewhere nothing changes). The compilers and the linker grow
# heaps of hundreds of megabytes, and r7 on the software rasteriser takes
# large buffers as it starts: with 4 KB pages each page costs a fault, which
# in a virtual machine is dear. Measured on a machine like CI's: a cold
# sanitizer build took 16% less processor time, a short run of r7 under a
# virtual display about 30% less.
case ":${GLIBC_TUNABLES:-}:" in
*:glibc.malloc.hugetlb=*) ;;
*) export GLIBC_TUNABLES=${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1 ;;
esac
