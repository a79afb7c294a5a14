// Every class of the controls, registered by class id in one unit, so that
// a program that names it (LINK_REGISTRATION_UNIT(Widgets)) can make and
// load them all.
#include "misc/class_registry.h"
#include "widgets/background_mutable.h"
#include "widgets/background_simple.h"
#include "widgets/background_tiled.h"
#include "widgets/bitmap.h"
#include "widgets/button_group.h"
#include "widgets/combo_box.h"
#include "widgets/edit_line.h"
#include "widgets/list_ctrl.h"
#include "widgets/list_header.h"
#include "widgets/list_item.h"
#include "widgets/list_sorter.h"
#include "widgets/ms_button.h"
#include "widgets/one_line_list.h"
#include "widgets/progress_bar.h"
#include "widgets/scroll_bar.h"
#include "widgets/scrollable_container.h"
#include "widgets/slider.h"
#include "widgets/static_text.h"
#include "widgets/tab_control.h"
#include "widgets/text_view.h"
#include "widgets/tooltip.h"
#include "widgets/tree_control.h"
#include "widgets/window_player.h"
#include "widgets/window_simple.h"
#include "widgets/window_stats_system.h"
#include "widgets/console_output.h"
#include "widgets/console_window.h"
#include "widgets/debug_windows.h"

// Each line ties a class id to the class made for it. Every line but one takes the id from the
// class it registers; the button group is registered under the id of its interface,
// NUI::IButtonGroup, so that a caller who knows only the interface's id gets an
// NWidgets::CButtonGroup. CTextureData, nested in CBackgroundMutableTexture, has an id and a line
// of its own. The ids are the keys, so a new class needs one that no other class uses, its header
// included above and a line here. The closing macro names the unit, and that name must match the
// one given to LINK_REGISTRATION_UNIT.
REGISTER_CLASS(NWidgets::CBackgroundSimpleScallingTexture::CLASS_ID, NWidgets::CBackgroundSimpleScallingTexture)
REGISTER_CLASS(NWidgets::CBackgroundSimpleTexture::CLASS_ID, NWidgets::CBackgroundSimpleTexture)
REGISTER_CLASS(NWidgets::CBackgroundTiledTexture::CLASS_ID, NWidgets::CBackgroundTiledTexture)
REGISTER_CLASS(NWidgets::CBackgroundMutableTexture::CLASS_ID, NWidgets::CBackgroundMutableTexture)
REGISTER_CLASS(NWidgets::CBackgroundMutableTexture::CTextureData::CLASS_ID, NWidgets::CBackgroundMutableTexture::CTextureData)
REGISTER_CLASS(NWidgets::CBitmap::CLASS_ID, NWidgets::CBitmap)
REGISTER_CLASS(NWidgets::CBitmapWindow::CLASS_ID, NWidgets::CBitmapWindow)
REGISTER_CLASS(NUI::IButtonGroup::CLASS_ID, NWidgets::CButtonGroup)
REGISTER_CLASS(NWidgets::CWindowMSButton::CLASS_ID, NWidgets::CWindowMSButton)
REGISTER_CLASS(NWidgets::CWindowSimple::CLASS_ID, NWidgets::CWindowSimple)
REGISTER_CLASS(NWidgets::CWindowSlider::CLASS_ID, NWidgets::CWindowSlider)
REGISTER_CLASS(NWidgets::CWindowScrollBar::CLASS_ID, NWidgets::CWindowScrollBar)
REGISTER_CLASS(NWidgets::CWindowScrollableContainer::CLASS_ID, NWidgets::CWindowScrollableContainer)
REGISTER_CLASS(NWidgets::CWindowListCtrl::CLASS_ID, NWidgets::CWindowListCtrl)
REGISTER_CLASS(NWidgets::CWindowListHeader::CLASS_ID, NWidgets::CWindowListHeader)
REGISTER_CLASS(NWidgets::CWindowListItem::CLASS_ID, NWidgets::CWindowListItem)
REGISTER_CLASS(NWidgets::CListControlSorterAlphabet::CLASS_ID, NWidgets::CListControlSorterAlphabet)
REGISTER_CLASS(NWidgets::CWindowComboBox::CLASS_ID, NWidgets::CWindowComboBox)
REGISTER_CLASS(NWidgets::CWindow1LvlTreeControl::CLASS_ID, NWidgets::CWindow1LvlTreeControl)
// Texts, bars, the tooltip, the edit line and the tab control.
REGISTER_CLASS(NWidgets::CWindowStaticText::CLASS_ID, NWidgets::CWindowStaticText)
REGISTER_CLASS(NWidgets::CWindowTextView::CLASS_ID, NWidgets::CWindowTextView)
REGISTER_CLASS(NWidgets::CWindow1LineList::CLASS_ID, NWidgets::CWindow1LineList)
REGISTER_CLASS(NWidgets::CWindowProgressBar::CLASS_ID, NWidgets::CWindowProgressBar)
REGISTER_CLASS(NWidgets::CWindowMultiTextureProgressBar::CLASS_ID, NWidgets::CWindowMultiTextureProgressBar)
REGISTER_CLASS(NWidgets::CWindowTooltip::CLASS_ID, NWidgets::CWindowTooltip)
REGISTER_CLASS(NWidgets::CWindowEditLine::CLASS_ID, NWidgets::CWindowEditLine)
REGISTER_CLASS(NWidgets::CWindowTabControl::CLASS_ID, NWidgets::CWindowTabControl)
// The movie and statistics windows.
REGISTER_CLASS(NWidgets::CWindowPlayer::CLASS_ID, NWidgets::CWindowPlayer)
REGISTER_CLASS(NWidgets::CWindowStatsSystem::CLASS_ID, NWidgets::CWindowStatsSystem)
// The console windows and the debug service that owns the shared ones.
REGISTER_CLASS(NWidgets::CWindowConsoleOutput::CLASS_ID, NWidgets::CWindowConsoleOutput)
REGISTER_CLASS(NWidgets::CWindowConsole::CLASS_ID, NWidgets::CWindowConsole)
REGISTER_CLASS(NWidgets::CDebugSingleton::CLASS_ID, NWidgets::CDebugSingleton)
DEFINE_REGISTRATION_UNIT(Widgets)
