/* Rust's standard library for Windows draws its random numbers from
 * ProcessPrng in bcryptprimitives.dll, which Wine 8 (Debian 12's) lacks: a
 * Rust program then fails to start under it. scripts/platforms.sh puts this
 * stand-in beside the programs it runs there; Windows itself has the real
 * one, and the derive's DLL imports it by name only. */
#include <windows.h>

/* advapi32's RtlGenRandom. */
BOOLEAN WINAPI SystemFunction036(PVOID buffer, ULONG length);

__declspec(dllexport) BOOL WINAPI ProcessPrng(PBYTE data, SIZE_T length) {
    while (length > 0) {
        const ULONG part = length > 0x40000000 ? 0x40000000 : (ULONG)length;
        if (!SystemFunction036(data, part)) return FALSE;
        data += part;
        length -= part;
    }
    return TRUE;
}
