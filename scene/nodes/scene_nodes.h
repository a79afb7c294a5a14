#pragma once
// The scene engine's own value nodes: the transform combinators
// (composition, move, position-angles-scale), the converters, a sine
// generator and the constant nodes that feed fixed values into node inputs,
// with the shared geometry routines BoundsOverlap, TransformPointAffine and
// RandomPointInBound.
//
// A constant made with a value starts at version 2, so a watch that has seen
// the factory's version 1 notices it; one made by the class factory starts at
// version 1 and reads its value from the save. Nodes with inputs refresh every
// input on each check and recalculate when any changed; their value is not
// saved, a loaded node recalculates at its first refresh.
#include <cstdint>

#include "fileio/bin_saver.h"
#include "fileio/value_nodes.h"
#include "misc/matrix.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"

namespace NGScene
{
// One input of a node: the node held by an owning reference and the version
// seen last. A copy holds the same node and has seen nothing yet.
template <class T> class CNodeInput
{
public:
	CNodeInput() = default;
	explicit CNodeInput(CFuncBase<T> *node) { watch.SetNode(node); }
	CNodeInput(const CNodeInput &other) { watch.SetNode(other.watch.GetNode()); }
	CNodeInput &operator=(const CNodeInput &other)
	{
		watch.SetNode(other.watch.GetNode());
		return *this;
	}

	bool Refresh() { return watch.Refresh(); }
	CFuncBase<T> *GetNode() const { return watch.GetNode(); }
	void Set(CFuncBase<T> *node) { watch.SetNode(node); }
	// The node's value; a default value when there is no node.
	T GetValue() const { return GetNode() ? GetNode()->GetValue() : T{}; }
	// The node as an object pointer of the serializer.
	void Serialize(IBinSaver &saver, uint8_t id)
	{
		CObj<CFuncBase<T>> node = GetNode();
		saver.AddObj(id, &node);
		if (saver.IsReading())
			watch.SetNode(node.GetPtr());
	}

private:
	CNodeWatch<CFuncBase<T>> watch;
};

// Composition: forward = A.forward x B.forward, inverse = B.inverse x A.inverse.
class CMSRNode : public CFuncBase<SFBTransform>
{
	OBJECT_BASIC_METHODS(CMSRNode);

public:
	CMSRNode() = default;
	CMSRNode(CFuncBase<SFBTransform> *a, CFuncBase<SFBTransform> *b) : inputA(a), inputB(b) {}
	bool NeedUpdate() override;
	void Recalc() override;
	int Serialize(IBinSaver &saver) override;

private:
	CNodeInput<SFBTransform> inputA;
	CNodeInput<SFBTransform> inputB;
};

// Move: A followed by the translation by v (in A's own frame).
class CMNode : public CFuncBase<SFBTransform>
{
	OBJECT_BASIC_METHODS(CMNode);

public:
	CMNode() = default;
	CMNode(CFuncBase<SFBTransform> *a, CFuncBase<CVec3> *v) : inputA(a), inputV(v) {}
	bool NeedUpdate() override;
	void Recalc() override;
	int Serialize(IBinSaver &saver) override;

private:
	CNodeInput<SFBTransform> inputA;
	CNodeInput<CVec3> inputV;
};

// Position, angles (about X, Z and Y, radians) and scale to a transform.
class CMSRConvert : public CFuncBase<SFBTransform>
{
	OBJECT_BASIC_METHODS(CMSRConvert);

public:
	CMSRConvert() = default;
	CMSRConvert(CFuncBase<CVec3> *position, CFuncBase<CVec3> *angles, CFuncBase<CVec3> *scale)
		: inputPosition(position), inputAngles(angles), inputScale(scale)
	{
	}
	bool NeedUpdate() override;
	void Recalc() override;
	int Serialize(IBinSaver &saver) override;

private:
	CNodeInput<CVec3> inputPosition;
	CNodeInput<CVec3> inputAngles;
	CNodeInput<CVec3> inputScale;
};

// (x, y, z) of three float nodes.
class CVec3Convert : public CFuncBase<CVec3>
{
	OBJECT_BASIC_METHODS(CVec3Convert);

public:
	CVec3Convert() = default;
	CVec3Convert(CFuncBase<float> *x, CFuncBase<float> *y, CFuncBase<float> *z) : inputX(x), inputY(y), inputZ(z) {}
	bool NeedUpdate() override;
	void Recalc() override;
	int Serialize(IBinSaver &saver) override;

private:
	CNodeInput<float> inputX;
	CNodeInput<float> inputY;
	CNodeInput<float> inputZ;
};

// The translation column of a transform's forward matrix.
class CExtractTranslation : public CFuncBase<CVec3>
{
	OBJECT_BASIC_METHODS(CExtractTranslation);

public:
	CExtractTranslation() = default;
	explicit CExtractTranslation(CFuncBase<SFBTransform> *transform) : input(transform) {}
	bool NeedUpdate() override;
	void Recalc() override;
	int Serialize(IBinSaver &saver) override;

private:
	CNodeInput<SFBTransform> input;
};

// A rectangle of the virtual 1024x768 screen with its corner mapped to a
// target of scaleX by scaleY units; width and height stay.
class CScaleNode : public CFuncBase<CTRect<int>>
{
	OBJECT_BASIC_METHODS(CScaleNode);

public:
	CScaleNode() = default;
	CScaleNode(float scaleX, float scaleY, CFuncBase<CTRect<int>> *rect) : scale{scaleX, scaleY}, input(rect) {}
	bool NeedUpdate() override;
	void Recalc() override;
	int Serialize(IBinSaver &saver) override;

private:
	float scale[2] = {0, 0};
	CNodeInput<CTRect<int>> input;
};

// sin(2 pi x frequency x whole seconds) x amplitude + offset.
class CSinus : public CFuncBase<float>
{
	OBJECT_BASIC_METHODS(CSinus);

public:
	CSinus() = default;
	CSinus(float amplitude, float frequency, float offset, CFuncBase<uint32_t> *time)
		: amplitude(amplitude), frequency(frequency), offset(offset), inputTime(time)
	{
	}
	bool NeedUpdate() override;
	void Recalc() override;
	int Serialize(IBinSaver &saver) override;

private:
	float amplitude = 1;
	float frequency = 1;
	float offset = 0;
	CNodeInput<uint32_t> inputTime;
};

// Constant nodes: their value never needs an update. DestroyContents keeps
// the value and restarts at update stamp 0 and version 1.
#define SCENE_CONSTANT_NODE(ClassName, ValueType)                                               \
	class ClassName : public CFuncBase<ValueType>                                               \
	{                                                                                           \
	public:                                                                                     \
		ClassName() = default;                                                                  \
		explicit ClassName(const ValueType &newValue)                                           \
		{                                                                                       \
			value = newValue;                                                                   \
			IncrementVersion();                                                                 \
		}                                                                                       \
		void DestroyContents() override                                                         \
		{                                                                                       \
			const ValueType kept = value;                                                       \
			ResetObjectInPlace<ClassName>(this);                                                \
			value = kept;                                                                       \
		}                                                                                       \
		CObjectBase *Clone() const override { return new ClassName(*this); }                  \
		int Serialize(IBinSaver &saver) override                                                \
		{                                                                                       \
			saver.DataChunk(1, &value, static_cast<int>(sizeof(ValueType)), 1);                 \
			return 0;                                                                           \
		}                                                                                       \
	};

SCENE_CONSTANT_NODE(CCInt, int32_t)
SCENE_CONSTANT_NODE(CCFloat, float)
SCENE_CONSTANT_NODE(CCVec2, CVec2)
SCENE_CONSTANT_NODE(CCVec3, CVec3)
SCENE_CONSTANT_NODE(CCVec4, CVec4)
SCENE_CONSTANT_NODE(CCTPoint, CTPoint<int>)
SCENE_CONSTANT_NODE(CCTRect, CTRect<int>)
SCENE_CONSTANT_NODE(CCMSR, SHMatrix)
SCENE_CONSTANT_NODE(CCFBTransform, SFBTransform)
#undef SCENE_CONSTANT_NODE

// A wide string; destroying its contents empties it.
class CCWString : public CFuncBase<nstl::wstring>
{
	OBJECT_BASIC_METHODS(CCWString);

public:
	CCWString() = default;
	explicit CCWString(const nstl::wstring &text)
	{
		value = text;
		IncrementVersion();
	}
	int Serialize(IBinSaver &saver) override;
};

// The software rectangle layout of the 2D scene (subsystem 14): two floats
// (1 and 1 when empty) and 32-byte plain entries.
struct SSWRectEntry
{
	float data[8] = {};
};
struct CSWRectLayout
{
	float scale[2] = {1, 1};
	nstl::vector<SSWRectEntry> entries;
};

// A software layout; destroying its contents drops the entries and resets the floats.
class CCSWRectLayout : public CFuncBase<CSWRectLayout>
{
	OBJECT_BASIC_METHODS(CCSWRectLayout);

public:
	CCSWRectLayout() = default;
	explicit CCSWRectLayout(const CSWRectLayout &layout)
	{
		value = layout;
		IncrementVersion();
	}
	int Serialize(IBinSaver &saver) override;
};

// The rectangle layout of the 2D scene (subsystem 14): 36-byte entries, each
// saving itself, and one word.
struct SRectLayoutEntry
{
	float data[9] = {};
	int Serialize(IBinSaver &saver);
};
struct CRectLayout
{
	nstl::vector<SRectLayoutEntry> entries;
	int32_t word = 0;
};

class CCRectLayout : public CFuncBase<CRectLayout>
{
	OBJECT_BASIC_METHODS(CCRectLayout);

public:
	CCRectLayout() = default;
	explicit CCRectLayout(const CRectLayout &layout)
	{
		value = layout;
		IncrementVersion();
	}
	int Serialize(IBinSaver &saver) override;
};

// Keeps a copy of a node's value and a plain reference to the node.
template <class T> class CNodeValueCache
{
public:
	explicit CNodeValueCache(CFuncBase<T> *node) : pNode(node) {}
	T value{};
	CPtr<CFuncBase<T>> pNode;
};

// Rows 0 to 2 of m applied to (p, 1); dst may be src.
CVec3 &TransformPointAffine(const SHMatrix &m, CVec3 &dst, const CVec3 &src);
// Sphere test, then the box test on x, y and z; touching bounds overlap.
bool BoundsOverlap(const SBound &a, const SBound &b);
// A point of the bound's box from three draws of the global generator (z, y, x).
CVec3 &RandomPointInBound(const SBound &bound, CVec3 &dst);
} // namespace NGScene
