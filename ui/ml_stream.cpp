/*
 * Keeps the characters of a parse in one string, splices text in at a stored position, and hands
 * ranges or single characters back with bounds checks.
 */
#include "ui/ml_stream.h"

#include "misc/class_registry.h"

REGISTER_CLASS(NUI::CMLStream::CLASS_ID, NUI::CMLStream)

namespace NUI
{
void CMLStream::Insert(const nstl::wstring &text)
{
	// The position is clamped to the text and does not advance, so two inserts in a row put the
	// second text first.
	const size_t at = nPosition < 0 ? 0 : (static_cast<size_t>(nPosition) > wszText.size() ? wszText.size() : static_cast<size_t>(nPosition));
	wszText = wszText.substr(0, at) + text + wszText.substr(at);
	nSize = static_cast<int32_t>(wszText.size());
}

void CMLStream::Extract(int32_t start, int32_t count, nstl::wstring *result) const
{
	// Summed in 64 bits so that large values cannot wrap; on refusal *result keeps its old
	// contents.
	if (start < 0 || count < 0 || static_cast<int64_t>(start) + count > nSize ||
		static_cast<size_t>(start) + static_cast<size_t>(count) > wszText.size())
		return;
	*result = wszText.substr(static_cast<size_t>(start), static_cast<size_t>(count));
}

char16_t CMLStream::At(int32_t index) const
{
	if (index < 0 || static_cast<size_t>(index) >= wszText.size())
		return 0;
	return wszText[static_cast<size_t>(index)];
}

int CMLStream::Serialize(IBinSaver &saver)
{
	saver.Add(1, &nPosition);
	saver.Add(2, &wszText);
	saver.Add(3, &nSize);
	// A loaded size that does not fit the loaded text is replaced by the text's length.
	if (saver.IsReading() && (nSize < 0 || static_cast<size_t>(nSize) > wszText.size()))
		nSize = static_cast<int32_t>(wszText.size());
	return 0;
}
} // namespace NUI
