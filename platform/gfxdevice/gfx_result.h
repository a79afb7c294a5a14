#pragma once
// Results of the device layer's calls: 0 is success, 1 a success that has
// nothing to hand out yet (a query whose answer is not ready), negative values
// are failures. The numbers are those the graphics code prints and compares
// (a lost device, a device that may be reset, an unavailable resource).
#include <cstdint>

namespace NGfxDevice
{
using TGfxResult = int32_t;

constexpr TGfxResult GFX_OK = 0;
constexpr TGfxResult GFX_FALSE = 1;
constexpr TGfxResult GFXERR_FAIL = static_cast<int32_t>(0x80004005u);
constexpr TGfxResult GFXERR_NOTIMPL = static_cast<int32_t>(0x80004001u);
constexpr TGfxResult GFXERR_OUTOFMEMORY = static_cast<int32_t>(0x8007000Eu);
constexpr TGfxResult GFXERR_INVALIDARG = static_cast<int32_t>(0x80070057u);
constexpr TGfxResult GFXERR_WRONGTEXTUREFORMAT = static_cast<int32_t>(0x88760818u);
constexpr TGfxResult GFXERR_UNSUPPORTEDCOLOROPERATION = static_cast<int32_t>(0x88760819u);
constexpr TGfxResult GFXERR_UNSUPPORTEDALPHAOPERATION = static_cast<int32_t>(0x8876081Cu);
constexpr TGfxResult GFXERR_TOOMANYOPERATIONS = static_cast<int32_t>(0x8876081Du);
constexpr TGfxResult GFXERR_CONFLICTINGRENDERSTATE = static_cast<int32_t>(0x88760821u);
constexpr TGfxResult GFXERR_DRIVERINTERNALERROR = static_cast<int32_t>(0x88760827u);
constexpr TGfxResult GFXERR_NOTFOUND = static_cast<int32_t>(0x88760866u);
constexpr TGfxResult GFXERR_MOREDATA = static_cast<int32_t>(0x88760867u);
constexpr TGfxResult GFXERR_DEVICELOST = static_cast<int32_t>(0x88760868u);
constexpr TGfxResult GFXERR_DEVICENOTRESET = static_cast<int32_t>(0x88760869u);
constexpr TGfxResult GFXERR_NOTAVAILABLE = static_cast<int32_t>(0x8876086Au);
constexpr TGfxResult GFXERR_OUTOFVIDEOMEMORY = static_cast<int32_t>(0x8876017Cu);
constexpr TGfxResult GFXERR_INVALIDDEVICE = static_cast<int32_t>(0x8876086Bu);
constexpr TGfxResult GFXERR_INVALIDCALL = static_cast<int32_t>(0x8876086Cu);
constexpr TGfxResult GFXERR_WASSTILLDRAWING = static_cast<int32_t>(0x8876021Cu);

inline bool GfxSucceeded(TGfxResult result) { return result >= 0; }
inline bool GfxFailed(TGfxResult result) { return result < 0; }

// The symbolic name of a result ("GFXERR_DEVICELOST"); "UNKNOWN" for codes
// this layer never returns.
const char *GetResultName(TGfxResult result);
// One sentence saying what the result means.
const char *GetResultDescription(TGfxResult result);
} // namespace NGfxDevice
