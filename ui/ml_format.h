#pragma once
// The running format of mark-up text: tags change it, and every laid-out
// object keeps the copy that was in force when it was appended.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "misc/nstl/string.h"

namespace NUI
{
enum EMLFlow : int32_t
{
	ML_FLOW_NONE = 0, // treated like left
	ML_FLOW_LEFT = 1,
	ML_FLOW_RIGHT = 2,
	ML_FLOW_CENTER = 3,
	ML_FLOW_NOWRAP = 4,
	ML_FLOW_JUSTIFY = 5,
	ML_FLOW_WRAP_LEFT = 6,  // floats at the left margin
	ML_FLOW_WRAP_RIGHT = 7, // floats at the right margin
};

enum EMLVertical : int32_t
{
	ML_VERTICAL_TOP = 0,
	ML_VERTICAL_BOTTOM = 1,
	ML_VERTICAL_MIDDLE = 2, // and any other value
};

// Size word flags: the size in virtual-screen units, or in screen pixels
// (no flag also means pixels).
constexpr int32_t ML_SIZE_VIRTUAL = 0x20000000;
constexpr int32_t ML_SIZE_PIXELS = 0x10000000;
constexpr int32_t ML_SIZE_MASK = 0x00FFFFFF;

struct SMLFontRequest
{
	int32_t nSize = 16;
	nstl::string szFace = "System"; // UTF-8

	int Serialize(IBinSaver &saver);
};

struct SMLFormat
{
	int32_t nFlow = ML_FLOW_NONE;
	int32_t nVertical = ML_VERTICAL_MIDDLE;
	SMLFontRequest font;
	uint32_t nColour = 0xFFFFFFFF;
	int32_t nOutlineSize = 0; // virtual-screen units; 0 = none
	uint32_t nOutlineColour = 0xFFFFFFFF;
	uint8_t bForce = 0; // glyphs not spaced apart for the outline
	int32_t nMinSize = 0; // pixels

	// The format a layout starts with: left flow, 16 virtual units.
	static SMLFormat LayoutStart();

	int Serialize(IBinSaver &saver);
};
} // namespace NUI
