/*
 * Calculates transforms, vectors, rectangles and floats from input nodes. NeedUpdate refreshes the
 * inputs and reports a change; Recalc then reads their values and writes the node's own. Transform
 * nodes write the forward and backward matrices together, so that one stays the inverse of the
 * other. Serialize keeps a calculating node's inputs and parameters but not its result, while the
 * string and layout nodes save their contents. The geometry helpers at the end work on their
 * arguments alone, except for the random point, which advances the global generator.
 */
#include "scene/nodes/scene_nodes.h"

#include <cmath>

#include "misc/class_registry.h"
#include "misc/random_gen.h"

REGISTER_CLASS(0x02511005, NGScene::CMSRNode)
REGISTER_CLASS(0x00821180, NGScene::CMNode)
REGISTER_CLASS(0x0251100D, NGScene::CCMSR)
REGISTER_CLASS(0xB0118000, NGScene::CCVec2)
REGISTER_CLASS(0x0251100E, NGScene::CCVec3)
REGISTER_CLASS(0x021A2150, NGScene::CCVec4)
REGISTER_CLASS(0x03031620, NGScene::CCInt)
REGISTER_CLASS(0x0251100F, NGScene::CCFloat)
REGISTER_CLASS(0x02831000, NGScene::CCTRect)
REGISTER_CLASS(0x02831001, NGScene::CCWString)
REGISTER_CLASS(0x02511010, NGScene::CCFBTransform)
REGISTER_CLASS(0x02511011, NGScene::CMSRConvert)
REGISTER_CLASS(0x02511012, NGScene::CVec3Convert)
REGISTER_CLASS(0x02511013, NGScene::CSinus)
REGISTER_CLASS(0x12341181, NGScene::CScaleNode)
REGISTER_CLASS(0x114C1110, NGScene::CCTPoint)
REGISTER_CLASS(0x022A2120, NGScene::CExtractTranslation)
REGISTER_CLASS(0x01742120, NGScene::CCSWRectLayout)
REGISTER_CLASS(0x02831151, NGScene::CCRectLayout)
DEFINE_REGISTRATION_UNIT(SceneNodes)

namespace NGScene
{
// ---- composition and move ----
bool CMSRNode::NeedUpdate()
{
	// Each input is refreshed into its own variable first. Written as one || expression, a change
	// in A would skip B, and Recalc would read B's old value.
	const bool a = inputA.Refresh();
	const bool b = inputB.Refresh();
	return a || b;
}

void CMSRNode::Recalc()
{
	// With an input missing the last value stays as it is.
	if (!inputA.GetNode() || !inputB.GetNode())
		return;
	const SFBTransform &a = inputA.GetNode()->GetValue();
	const SFBTransform &b = inputB.GetNode()->GetValue();
	MultiplyMatrix(&value.forward, a.forward, b.forward);
	MultiplyMatrix(&value.backward, b.backward, a.backward);
}

int CMSRNode::Serialize(IBinSaver &saver)
{
	inputA.Serialize(saver, 1);
	inputB.Serialize(saver, 2);
	return 0;
}

bool CMNode::NeedUpdate()
{
	const bool a = inputA.Refresh();
	const bool v = inputV.Refresh();
	return a || v;
}

void CMNode::Recalc()
{
	if (!inputA.GetNode() || !inputV.GetNode())
		return;
	const SFBTransform &a = inputA.GetNode()->GetValue();
	const CVec3 v = inputV.GetNode()->GetValue();
	value.forward.MultiplyByTranslation(a.forward, v);
	const float vr[3] = {v.x, v.y, v.z};
	// The inverse of A x T(v) is T(-v) x inverse(A), so each of the first three rows loses v's
	// component times row 3. With A the identity and v = (5, 0, 0), only m[0][3] changes, to -5.
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 4; ++c)
			value.backward.m[r][c] = a.backward.m[r][c] - vr[r] * a.backward.m[3][c];
	for (int c = 0; c < 4; ++c)
		value.backward.m[3][c] = a.backward.m[3][c];
}

int CMNode::Serialize(IBinSaver &saver)
{
	inputA.Serialize(saver, 2);
	inputV.Serialize(saver, 3);
	return 0;
}

bool CMSRConvert::NeedUpdate()
{
	const bool p = inputPosition.Refresh();
	const bool a = inputAngles.Refresh();
	const bool s = inputScale.Refresh();
	return p || a || s;
}

void CMSRConvert::Recalc()
{
	if (!inputPosition.GetNode() || !inputAngles.GetNode() || !inputScale.GetNode())
		return;
	const CVec3 position = inputPosition.GetNode()->GetValue();
	const CVec3 angles = inputAngles.GetNode()->GetValue();
	const CVec3 scale = inputScale.GetNode()->GetValue();
	SHMatrix m;
	MakeMatrixFromAngles(&m, position, angles.x, angles.y, angles.z);
	value.forward.MultiplyByScale(m, scale.x, scale.y, scale.z);
	// Row 3 is set to (0, 0, 0, 1) before the inversion, since InvertAffine is meant for affine
	// matrices.
	value.forward.m[3][0] = 0;
	value.forward.m[3][1] = 0;
	value.forward.m[3][2] = 0;
	value.forward.m[3][3] = 1;
	InvertAffine(&value.backward, value.forward);
}

int CMSRConvert::Serialize(IBinSaver &saver)
{
	inputPosition.Serialize(saver, 1);
	inputAngles.Serialize(saver, 2);
	inputScale.Serialize(saver, 3);
	return 0;
}

// ---- converters ----
bool CVec3Convert::NeedUpdate()
{
	const bool x = inputX.Refresh();
	const bool y = inputY.Refresh();
	const bool z = inputZ.Refresh();
	return x || y || z;
}

// Unlike the transform nodes this needs no null check: CNodeInput::GetValue gives 0 for a missing
// input, so the other components still come through.
void CVec3Convert::Recalc() { value = CVec3(inputX.GetValue(), inputY.GetValue(), inputZ.GetValue()); }

int CVec3Convert::Serialize(IBinSaver &saver)
{
	inputX.Serialize(saver, 1);
	inputY.Serialize(saver, 2);
	inputZ.Serialize(saver, 3);
	return 0;
}

bool CExtractTranslation::NeedUpdate() { return input.Refresh(); }

void CExtractTranslation::Recalc()
{
	if (!input.GetNode())
		return;
	const SHMatrix &m = input.GetNode()->GetValue().forward;
	value = CVec3(m.m[0][3], m.m[1][3], m.m[2][3]);
}

int CExtractTranslation::Serialize(IBinSaver &saver)
{
	input.Serialize(saver, 2);
	return 0;
}

namespace
{
// Truncation toward zero with NaN as 0 and infinities clamped (safe forms).
int32_t TruncateToInt(float f)
{
	// Only NaN differs from itself.
	if (!(f == f))
		return 0;
	// This is the largest float below 2^31. Converting a float outside the int32 range is
	// undefined in C++, so both ends are caught before the cast.
	if (f >= 2147483520.0f)
		return INT32_MAX;
	if (f <= -2147483648.0f)
		return INT32_MIN;
	return static_cast<int32_t>(f);
}
} // namespace

bool CScaleNode::NeedUpdate() { return input.Refresh(); }

void CScaleNode::Recalc()
{
	if (!input.GetNode())
		return;
	const CTRect<int> r = input.GetNode()->GetValue();
	// With scale[0] = 2048, a rectangle from 512 to 612 gets left = 512 * 2048 / 1024 = 1024 and
	// right = 1124: the corner moves and the width stays 100.
	const int32_t left = TruncateToInt(static_cast<float>(r.left) * scale[0] * (1.0f / 1024.0f));
	const int32_t top = TruncateToInt(static_cast<float>(r.top) * scale[1] * (1.0f / 768.0f));
	value.left = left;
	value.top = top;
	// Widened to 64 bits so that the width of a rectangle with extreme edges cannot overflow
	// before the new corner is added.
	value.right = static_cast<int>(static_cast<int64_t>(r.right) - r.left + left);
	value.bottom = static_cast<int>(static_cast<int64_t>(r.bottom) - r.top + top);
}

int CScaleNode::Serialize(IBinSaver &saver)
{
	saver.DataChunk(1, scale, 8, 1);
	input.Serialize(saver, 2);
	return 0;
}

bool CSinus::NeedUpdate() { return inputTime.Refresh(); }

void CSinus::Recalc()
{
	// Integer division drops the fraction, so the value moves in steps of a whole second. A time
	// of 1999 counts as 1; with frequency 0.25 that is a quarter turn, giving amplitude + offset.
	const uint32_t seconds = inputTime.GetValue() / 1000u;
	const float c = 6.2831855f;
	value = std::sin(c * frequency * static_cast<float>(seconds)) * amplitude + offset;
}

int CSinus::Serialize(IBinSaver &saver)
{
	saver.DataChunk(1, &amplitude, 4, 1);
	saver.DataChunk(2, &frequency, 4, 1);
	saver.DataChunk(3, &offset, 4, 1);
	inputTime.Serialize(saver, 4);
	return 0;
}

// ---- constants with contents of their own ----
int CCWString::Serialize(IBinSaver &saver)
{
	saver.AddWString(1, &value);
	return 0;
}

int SRectLayoutEntry::Serialize(IBinSaver &saver)
{
	// The entry is saved as raw bytes, so a change of its size would change the save format.
	static_assert(sizeof(data) == 36, "36-byte entries");
	saver.DataChunk(1, data, sizeof(data), 1);
	return 0;
}

int CCRectLayout::Serialize(IBinSaver &saver)
{
	if (!saver.StartChunk(1, 1))
		return 0;
	saver.Add(2, &value.entries);
	saver.Add(3, &value.word);
	saver.FinishChunk();
	return 0;
}

int CCSWRectLayout::Serialize(IBinSaver &saver)
{
	static_assert(sizeof(SSWRectEntry) == 32, "32-byte entries");
	if (!saver.StartChunk(1, 1))
		return 0;
	saver.DataChunk(1, value.scale, 8, 1);
	if (saver.StartChunk(2, 1))
	{
		// When writing, this is the number of entries; when reading, the chunk replaces it with
		// the saved one.
		int32_t count = static_cast<int32_t>(value.entries.size());
		saver.DataChunk(1, &count, 4, 1);
		if (saver.IsReading())
		{
			// Counts from saved data are capped before allocation.
			if (count < 0 || !saver.CanHoldElements(count, 32))
				count = 0;
			// Sized before the read below, which fills the entries in place. A rejected count has
			// become 0, which empties the list and skips that read.
			value.entries.resize(static_cast<size_t>(count));
		}
		if (count > 0)
			saver.DataChunk(2, value.entries.data(), count * 32, 1);
		saver.FinishChunk();
	}
	saver.FinishChunk();
	return 0;
}

// ---- geometry routines ----
CVec3 &TransformPointAffine(const SHMatrix &m, CVec3 &dst, const CVec3 &src)
{
	// Copied first, because dst may be the same vector and its x is overwritten before y and z are
	// worked out.
	const CVec3 p = src;
	dst.x = m.m[0][0] * p.x + m.m[0][1] * p.y + m.m[0][2] * p.z + m.m[0][3];
	dst.y = m.m[1][0] * p.x + m.m[1][1] * p.y + m.m[1][2] * p.z + m.m[1][3];
	dst.z = m.m[2][0] * p.x + m.m[2][1] * p.y + m.m[2][2] * p.z + m.m[2][3];
	return dst;
}

bool BoundsOverlap(const SBound &a, const SBound &b)
{
	const CVec3 d = a.centre - b.centre;
	const float r = a.radius + b.radius;
	// Compares squares to avoid a square root. The strict comparison keeps touching spheres: radii
	// 1 and 2 at distance 3 give 9 < 9, which is false, so the box test decides.
	if (r * r < Length2(d))
		return false;
	if (a.halfSize.x + b.halfSize.x < std::fabs(d.x))
		return false;
	if (a.halfSize.y + b.halfSize.y < std::fabs(d.y))
		return false;
	if (a.halfSize.z + b.halfSize.z < std::fabs(d.z))
		return false;
	return true;
}

CVec3 &RandomPointInBound(const SBound &bound, CVec3 &dst)
{
	auto coordinate = [](float c, float h) {
		const float lo = c - h;
		const float hi = c + h;
		const uint32_t u = NextRandom();
		// The factor lies from 0 up to just below 1, and double holds all 32 bits of the draw;
		// rounding to float can still land on hi itself.
		return static_cast<float>(lo + (hi - lo) * (static_cast<double>(u) * (1.0 / 4294967296.0)));
	};
	// Separate statements fix the order of the draws, which C++ leaves open for function
	// arguments. Another order would give different points from the same generator state.
	const float z = coordinate(bound.centre.z, bound.halfSize.z);
	const float y = coordinate(bound.centre.y, bound.halfSize.y);
	const float x = coordinate(bound.centre.x, bound.halfSize.x);
	dst = CVec3(x, y, z);
	return dst;
}
} // namespace NGScene
