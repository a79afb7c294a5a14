/*
 * Maps a device result code to its symbolic name and to a one-sentence description. Both public
 * lookups run the same search over one constant table, and each takes its own column from the row
 * found. A code without a row gives a fixed fallback text instead of null, so a caller can print
 * the answer without a check. The strings are literals: the returned pointers stay valid for the
 * life of the program and must not be freed.
 */
#include "platform/gfxdevice/gfx_result.h"

namespace NGfxDevice
{
namespace
{
struct SResultText
{
	TGfxResult code;
	const char *name;
	const char *description;
};

// A code added to gfx_result.h needs a row here as well, or it is printed as "UNKNOWN". Row order
// matters only if two rows carry the same code, because the first match wins.
constexpr SResultText RESULT_TEXTS[] = {
	{GFX_OK, "GFX_OK", "The call succeeded."},
	{GFX_FALSE, "GFX_FALSE", "The call succeeded but has nothing to return yet."},
	{GFXERR_FAIL, "GFXERR_FAIL", "The operation failed."},
	{GFXERR_NOTIMPL, "GFXERR_NOTIMPL", "The operation is not implemented by this device."},
	{GFXERR_OUTOFMEMORY, "GFXERR_OUTOFMEMORY", "There is not enough main memory for the operation."},
	{GFXERR_INVALIDARG, "GFXERR_INVALIDARG", "An argument is not valid."},
	{GFXERR_WRONGTEXTUREFORMAT, "GFXERR_WRONGTEXTUREFORMAT", "The pixel format of the texture cannot be used here."},
	{GFXERR_UNSUPPORTEDCOLOROPERATION, "GFXERR_UNSUPPORTEDCOLOROPERATION", "The device does not support a colour operation of the texture stages."},
	{GFXERR_UNSUPPORTEDALPHAOPERATION, "GFXERR_UNSUPPORTEDALPHAOPERATION", "The device does not support an alpha operation of the texture stages."},
	{GFXERR_TOOMANYOPERATIONS, "GFXERR_TOOMANYOPERATIONS", "The texture stages ask for more operations than the device can do in one pass."},
	{GFXERR_CONFLICTINGRENDERSTATE, "GFXERR_CONFLICTINGRENDERSTATE", "The render states set cannot be used together."},
	{GFXERR_DRIVERINTERNALERROR, "GFXERR_DRIVERINTERNALERROR", "The driver reported an internal error."},
	{GFXERR_NOTFOUND, "GFXERR_NOTFOUND", "The requested item was not found."},
	{GFXERR_MOREDATA, "GFXERR_MOREDATA", "There is more data than the given buffer can hold."},
	{GFXERR_DEVICELOST, "GFXERR_DEVICELOST", "The device has been lost and cannot be reset yet."},
	{GFXERR_DEVICENOTRESET, "GFXERR_DEVICENOTRESET", "The device has been lost and can be reset now."},
	{GFXERR_NOTAVAILABLE, "GFXERR_NOTAVAILABLE", "The device does not support the requested format, mode or resource."},
	{GFXERR_OUTOFVIDEOMEMORY, "GFXERR_OUTOFVIDEOMEMORY", "There is not enough video memory for the operation."},
	{GFXERR_INVALIDDEVICE, "GFXERR_INVALIDDEVICE", "The requested device type is not valid."},
	{GFXERR_INVALIDCALL, "GFXERR_INVALIDCALL", "The call is not valid in the device's present state or with these arguments."},
	{GFXERR_WASSTILLDRAWING, "GFXERR_WASSTILLDRAWING", "The resource is still in use by the graphics card."},
};

// Scans the table from the top and returns null when no row matches, so both callers test the
// pointer before using it. For 1 the scan stops at the second row, GFX_FALSE.
const SResultText *FindResult(TGfxResult result)
{
	for (const SResultText &text : RESULT_TEXTS)
	{
		if (text.code == result)
			return &text;
	}
	return nullptr;
}
} // namespace

const char *GetResultName(TGfxResult result)
{
	const SResultText *text = FindResult(result);
	return text != nullptr ? text->name : "UNKNOWN";
}

const char *GetResultDescription(TGfxResult result)
{
	const SResultText *text = FindResult(result);
	return text != nullptr ? text->description : "The result code is not known to the device layer.";
}
} // namespace NGfxDevice
