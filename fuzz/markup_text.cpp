// Feeds the bytes as mark-up text to the parser: the first byte picks the
// width (times 4 pixels), the rest are UTF-16 characters, little-endian, so
// every character value (0, carriage returns, unpaired surrogates) can occur.
// The text is parsed and laid out over a font of fixed metrics, its size and
// character rectangles are read, and the parsed text is saved and loaded.
// Seeds: texts with every tag, quoted attributes, malformed and open tags.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "ui/ml_parser.h"
#include "ui/tests/ml_test_font.h"

namespace
{
void Check(bool condition)
{
	if (!condition)
		abort();
}

bool IsFinite(const CVec2 &v) { return std::isfinite(v.x) && std::isfinite(v.y); }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	static NUITest::CFixedFontTable table;
	NUI::SetMLFontTable(&table);
	if (size < 1)
		return 0;
	const int32_t width = data[0] * 4;
	nstl::wstring text;
	for (size_t i = 1; i + 1 < size; i += 2)
		text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));

	CObj<NUI::CML> ml = NUI::CreateCML();
	ml->SetText(text);
	ml->Parse(width);
	(void)ml->GetSize();
	int32_t characters = 0;
	for (const NUI::CMLLayout::SEntry &entry : ml->GetLayout()->GetEntries())
	{
		if (!entry.pObject)
			continue;
		Check(IsFinite(entry.pObject->GetPosition()) && IsFinite(entry.pObject->GetSize()));
		if (const NUI::CMLTextObject *word = dynamic_cast<const NUI::CMLTextObject *>(entry.pObject.GetPtr()))
		{
			Check(word->GetStart() >= 0 && word->GetLength() >= 0);
			Check(word->GetStart() + word->GetLength() <= ml->GetStream()->GetSize());
			characters += static_cast<int32_t>(word->GetRightEdges().size());
		}
	}
	nstl::vector<CTRect<float>> rects;
	ml->AddRects(&rects, CVec2(0, 0), CTRect<float>());
	Check(static_cast<int32_t>(rects.size()) == characters);

	CMemoryStream stream;
	{
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.AddObj(1, &ml);
	}
	stream.Seek(0);
	CObj<NUI::CML> loaded;
	{
		CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
		saver.AddObj(1, &loaded);
	}
	Check(loaded && loaded->GetLayout()->GetEntries().size() == ml->GetLayout()->GetEntries().size());
	return 0;
}
