/*
 * Remembers the screen size last passed to Update, saves it as chunk 2, and hands out one shared
 * object that is created on the first request.
 */
#include "fileio/text_locale_info.h"

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "misc/singletons.h"

REGISTER_CLASS(0x02931162, NGScene::CTextLocaleInfo)

namespace NGScene
{
void CTextLocaleInfo::Update(const CVec2 &size)
{
	if (size != screenSize)
		screenSize = size;
}

int CTextLocaleInfo::Serialize(IBinSaver &saver)
{
	// Eight bytes: x then y as little-endian floats.
	saver.Add(2, &screenSize);
	return 0;
}
} // namespace NGScene

NGScene::CTextLocaleInfo *GetTextLocaleInfo()
{
	auto *info = GetSingleton<NGScene::CTextLocaleInfo>(SINGLETON_ID_TEXT_LOCALE_INFO);
	if (info == nullptr)
	{
		info = new NGScene::CTextLocaleInfo();
		// Registered before it is returned, so later calls find it.
		SetSingleton(info, SINGLETON_ID_TEXT_LOCALE_INFO);
	}
	return info;
}
