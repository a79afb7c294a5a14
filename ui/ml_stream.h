#pragma once
// The characters of one parse of a mark-up text. Text objects keep a plain
// reference to it and read their characters from it.
#include <cstdint>

#include "misc/nstl/string.h"
#include "fileio/bin_saver.h"
#include "misc/object_base.h"

namespace NUI
{
class CMLStream : public CObjectBase
{
	OBJECT_BASIC_METHODS(CMLStream);

public:
	static constexpr uint32_t CLASS_ID = 0xB100323D;

	// Inserts text at the read position and updates the size.
	void Insert(const nstl::wstring &text);
	// count characters from start; nothing when they run past the end.
	void Extract(int32_t start, int32_t count, nstl::wstring *result) const;
	// The character at index, 0 outside the text.
	char16_t At(int32_t index) const;

	int32_t GetSize() const { return nSize; }
	int32_t GetPosition() const { return nPosition; }
	void SetPosition(int32_t position) { nPosition = position; }

	int Serialize(IBinSaver &saver) override;

private:
	int32_t nPosition = 0;
	nstl::wstring wszText;
	int32_t nSize = 0;
};
} // namespace NUI
