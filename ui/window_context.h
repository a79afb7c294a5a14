#pragma once
// A small bag of optional values that a window carries and hands to the
// named reactions it starts; the reactions give the members their meaning.
#include <cstdint>

#include "misc/nstl/string.h"
#include "misc/object_base.h"
#include "ui/ui_record_base.h"

namespace NUI
{
struct SWindowContext : public CObjectBase
{
	OBJECT_BASIC_METHODS(SWindowContext);

public:
	struct SPair
	{
		int32_t first = 0;
		int32_t second = 0;
	};
	NDb::SOptional<SPair> pair;
	NDb::SOptional<int32_t> number;
	NDb::SOptional<nstl::string> text;
	NDb::SOptional<NDb::CIdRecordRef<NDb::COMPLEX_SOUND_RECORD_ID>> sound;
	nstl::string szText2, szText3, szText4, szText5;
	int32_t nNumber2 = 0;
	int32_t nNumber3 = 0;

	int Serialize(IBinSaver &saver) override;
};
} // namespace NUI
