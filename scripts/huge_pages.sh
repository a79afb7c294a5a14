# Sourced by the build, test and CI scripts. glibc's malloc asks the kernel
# for transparent huge pages for its heaps (where the kernel gives them on
# request; elsewhere nothing changes). The compilers and the linker grow
# heaps of hundreds of megabytes, and the game's software rasteriser sends
# every frame to the X server from buffers it fills anew: with 4 KB pages
# each of them costs a page fault per page, which in a virtual machine is
# dear. Measured on CI's kind of machine: a cold sanitizer build used 16%
# less processor time, the main menu's run of r7 a third less.
case ":${GLIBC_TUNABLES:-}:" in
*:glibc.malloc.hugetlb=*) ;;
*) export GLIBC_TUNABLES=${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1 ;;
esac
