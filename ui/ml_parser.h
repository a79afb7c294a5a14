#pragma once
// The mark-up parser: turns a wide text with tags in angle brackets
// ("<font face=Impact size=24>", "<color=FFffe049>", "<center>", "<br>") into
// a laid-out set of objects for a width in screen pixels. Tags have no
// closing form: a format stays in force until a later tag changes it. The
// language has no escape, so text from players, saves, replays or the
// network goes through MakeSafeMarkupText before it is shown.
#include <cstdint>

#include "misc/nstl/hash_map.h"
#include "misc/nstl/string.h"
#include "misc/nstl/vector.h"
#include "misc/object_base.h"
#include "ui/ml_layout.h"
#include "ui/ml_stream.h"

namespace NUI
{
class CML;

// A tag handler: words are the tag's words, its name first.
class IMLHandler : public CObjectBase
{
public:
	virtual void Process(CML *parser, CMLLayout *layout, const nstl::vector<nstl::wstring> &words) = 0;
};

class IML : public CObjectBase
{
public:
	virtual void SetText(const nstl::wstring &text) = 0;
	virtual void AddHandler(const nstl::wstring &name, IMLHandler *handler) = 0;
	virtual CMLStream *GetStream() const = 0;
	// The layout's size in whole pixels (nearest, ties to even).
	virtual CTPoint<int32_t> GetSize() = 0;
	virtual void Parse(int32_t width) = 0;
	virtual void Draw(IMLView *view, const CVec2 &origin, const CTRect<float> &clip) = 0;
	virtual void AddRects(nstl::vector<CTRect<float>> *rects, const CVec2 &origin, const CTRect<float> &clip) = 0;
};

class CML : public IML
{
	OBJECT_BASIC_METHODS(CML);

public:
	static constexpr uint32_t CLASS_ID = 0xB0829163;

	CML();

	void SetText(const nstl::wstring &text) override { wszText = text; }
	void AddHandler(const nstl::wstring &name, IMLHandler *handler) override;
	CMLStream *GetStream() const override { return pStream.GetPtr(); }
	CTPoint<int32_t> GetSize() override;
	void Parse(int32_t width) override;
	void Draw(IMLView *view, const CVec2 &origin, const CTRect<float> &clip) override;
	void AddRects(nstl::vector<CTRect<float>> *rects, const CVec2 &origin, const CTRect<float> &clip) override;

	CMLLayout *GetLayout() const { return pLayout.GetPtr(); }

	int Serialize(IBinSaver &saver) override;

private:
	CTPoint<int32_t> size;
	nstl::wstring wszText;
	CObj<CMLLayout> pLayout;
	CObj<CMLStream> pStream;
	nstl::hash_map<nstl::wstring, CObj<IMLHandler>> handlers;
};

CML *CreateCML();

// Player, save, replay or network text made safe to show as mark-up: '<',
// '>' and '"' removed and the length capped at maxLength characters.
constexpr size_t SAFE_TEXT_DEFAULT_LENGTH = 256;
nstl::wstring MakeSafeMarkupText(const nstl::wstring &text, size_t maxLength = SAFE_TEXT_DEFAULT_LENGTH);

// A colour value of a tag: a name or hexadecimal ARGB. False for a value
// that is neither (the colour in force is kept then).
bool ParseMLColour(const nstl::wstring &value, uint32_t *colour);
} // namespace NUI
