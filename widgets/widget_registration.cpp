// Every class of the controls, registered by class id in one unit, so that
// a program that names it (LINK_REGISTRATION_UNIT(Widgets)) can make and
// load them all.
#include "misc/class_registry.h"
#include "widgets/background_mutable.h"
#include "widgets/background_simple.h"
#include "widgets/background_tiled.h"
#include "widgets/bitmap.h"
#include "widgets/button_group.h"
#include "widgets/ms_button.h"
#include "widgets/window_player.h"
#include "widgets/window_stats_system.h"

REGISTER_CLASS(NWidgets::CBackgroundSimpleScallingTexture::CLASS_ID, NWidgets::CBackgroundSimpleScallingTexture)
REGISTER_CLASS(NWidgets::CBackgroundSimpleTexture::CLASS_ID, NWidgets::CBackgroundSimpleTexture)
REGISTER_CLASS(NWidgets::CBackgroundTiledTexture::CLASS_ID, NWidgets::CBackgroundTiledTexture)
REGISTER_CLASS(NWidgets::CBackgroundMutableTexture::CLASS_ID, NWidgets::CBackgroundMutableTexture)
REGISTER_CLASS(NWidgets::CBackgroundMutableTexture::CTextureData::CLASS_ID, NWidgets::CBackgroundMutableTexture::CTextureData)
REGISTER_CLASS(NWidgets::CBitmap::CLASS_ID, NWidgets::CBitmap)
REGISTER_CLASS(NWidgets::CBitmapWindow::CLASS_ID, NWidgets::CBitmapWindow)
REGISTER_CLASS(NUI::IButtonGroup::CLASS_ID, NWidgets::CButtonGroup)
REGISTER_CLASS(NWidgets::CWindowMSButton::CLASS_ID, NWidgets::CWindowMSButton)
REGISTER_CLASS(NWidgets::CWindowPlayer::CLASS_ID, NWidgets::CWindowPlayer)
REGISTER_CLASS(NWidgets::CWindowStatsSystem::CLASS_ID, NWidgets::CWindowStatsSystem)
DEFINE_REGISTRATION_UNIT(Widgets)
