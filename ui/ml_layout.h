#pragma once
// The layout of mark-up text: the ordered entries the parser appends (words,
// spaces, line breaks), measured in their fonts, broken into lines at the
// available width, floated at the margins, aligned per line and per object.
#include <cstdint>

#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "ui/ml_format.h"
#include "ui/ml_objects.h"

namespace NUI
{
enum EMLEntryKind : int32_t
{
	ML_ENTRY_WORD = 0,
	ML_ENTRY_SPACE = 2,
	ML_ENTRY_BREAK = 3,
};

class CMLLayout : public CObjectBase
{
	OBJECT_BASIC_METHODS(CMLLayout);

public:
	static constexpr uint32_t CLASS_ID = 0xB0829162;

	struct SEntry
	{
		int32_t nKind = ML_ENTRY_WORD;
		CObj<IMLObject> pObject;

		int Serialize(IBinSaver &saver);
	};

	CMLLayout() : format(SMLFormat::LayoutStart()) {}

	// Appends a word with the current format.
	void AddObject(IMLObject *object);
	void AddSpecial(int32_t kind, IMLObject *object);
	CVec2 GetSize() const { return size; }
	const SMLFormat &GetFormat() const { return format; }
	void SetFormat(const SMLFormat &value) { format = value; }
	void Layout(float width);
	void Draw(IMLView *view, const CVec2 &origin, const CTRect<float> &clip);
	void AddRects(nstl::vector<CTRect<float>> *rects, const CVec2 &origin, const CTRect<float> &clip);

	const nstl::vector<SEntry> &GetEntries() const { return entries; }

	int Serialize(IBinSaver &saver) override;

private:
	void NewLine(SMLLineState *state);
	void AlignLine(SMLLineState *state);
	void PlaceFloats(SMLLineState *state);

	SMLFormat format;
	CVec2 size;
	nstl::vector<SEntry> entries;
	float fWidth = 0;
};
} // namespace NUI
