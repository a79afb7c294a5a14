/*
 * Plays a cut-scene over the adventure screen. Init() sets up the view, camera and subtitle node
 * from the scene's record. Each active Step() then runs the transceiver's due segments, and the
 * commands it posts move the scene's clock. The subtitle node answers with a number that becomes
 * window text, and Draw() looks through the animated camera's eye. Leaving takes two stages:
 * Leave() only posts a command, and a later Step() queues the close once the cut-scene object is
 * gone.
 */
#include "screens/cutscene/cutscene_screen.h"

#include "console/console_stream.h"
#include "gfx/frame.h"
#include "main/interface_commands.h"
#include "main/key_bindings.h"
#include "misc/class_registry.h"
#include "screens/adventure/adventure_music.h"
#include "screens/base/ui_visitor.h"
#include "screens/cameras/animated_camera.h"
#include "screens/cameras/camera_factory.h"
#include "screens/cutscene/subtitle_animator.h"
#include "world/advmap/adv_map_commands.h"
#include "world/game/game_control_commands.h"
#include "world/records/db_anim_scene.h"

namespace NUI
{
namespace
{
constexpr char LEAVE_COMMAND[] = "cutscene_leave";
constexpr char SUBTITLES_WINDOW[] = "SubtitlesArea";
constexpr char KEY_SECTION[] = "cutscene_screen";
// Put before every line when the scene has no header of its own.
const char16_t DEFAULT_SUBTITLE_HEADER[] = u"<color=green><font face=TahomaBold size=15>";

// Called while the base class is being constructed, before this screen's members exist, so it
// works on the constructor's argument. A missing cut-scene, as in the default constructor, gives a
// null map.
NDb::SAdvMapDesc *MapOf(NWorld::ICutscene *cutscene)
{
	NDb::SAnimScene *scene = IsValid(cutscene) ? cutscene->GetScene() : nullptr;
	return scene != nullptr ? scene->map.GetPtr() : nullptr;
}
} // namespace

// Delegates so that a screen made for loading registers its leave command too; Serialize() fills
// in the references afterwards.
CCutsceneScreen::CCutsceneScreen() : CCutsceneScreen(nullptr, nullptr, nullptr) {}

CCutsceneScreen::CCutsceneScreen(NWorld::ITransceiver *newTransceiver, NWorld::ICutscene *newCutscene, NWorld::IPlayer *newPlayer)
	: CAdventureBaseScreen(MapOf(newCutscene)),
	  leaveCommand(std::make_unique<NGlobal::CCommandHolder>(LEAVE_COMMAND, &CCutsceneScreen::OnLeaveCommand, this)),
	  transceiver(newTransceiver), cutscene(newCutscene), player(newPlayer)
{
}

CCutsceneScreen::~CCutsceneScreen()
{
	// The music and the clocks go before the views they play in.
	music = nullptr;
	subtitles.SetNode(nullptr);
	camera = nullptr;
}

bool CCutsceneScreen::Init()
{
	if (!IsValid(cutscene))
		return false;
	NWorld::IWorld *world = cutscene->GetWorld();
	if (!InitScreen(SCREEN_RECORD, world))
		return false;
	SCameraView *view = GetCurrentView();
	CCTime *clock = view != nullptr && view->renderWorld ? view->renderWorld->GetTime() : nullptr;
	const uint32_t now = world->GetWorldTime();
	const NDb::SAnimScene *scene = cutscene->GetScene();
	// A cut-scene without a record still opens, with neither camera nor subtitles.
	if (scene == nullptr)
		return true;
	camera = CreateAnimatedCamera(scene->modelA.model.GetPtr(), scene->modelA.animSet.GetPtr(), clock, now, cutscene->GetPosition());
	if (camera && mapDesc)
	{
		// The longer side counts, so a map of 32 by 20 tiles gets its far plane at 2.4 * 32 =
		// 76.8.
		const float tiles = static_cast<float>(mapDesc->sizeX > mapDesc->sizeY ? mapDesc->sizeX : mapDesc->sizeY);
		camera->SetNearFar(CAMERA_NEAR, CAMERA_FAR_PER_TILE * tiles);
		camera->SetFOV(CAMERA_FOV);
	}
	if (scene->subtitles.animation)
		subtitles.SetNode(new CSubtitleAnimator(clock, scene->subtitles.animation.GetPtr(), now));
	return true;
}

void CCutsceneScreen::Step(bool active)
{
	// An inactive step resets the transceiver's clock and does nothing else: no segment runs, and
	// neither a leave nor a close is posted.
	if (!active || !NGfx::IsDeviceReady())
	{
		if (IsValid(transceiver))
			transceiver->ResetClock();
		return;
	}
	// The scene stays finished over several steps until the posted command has run; the leaving
	// flag keeps the later calls from posting again.
	if (IsValid(cutscene) && cutscene->IsFinished())
		Leave();
	if (!IsValid(cutscene))
		PushInterfaceCommand(NewCICCloseInterface());
	RunSegments();
	CAdventureBaseScreen::Step(active);
	// The flag is saved along with the music, so a loaded game doesn't start the record a second
	// time.
	if (firstStep)
	{
		firstStep = false;
		StartMusic();
	}
	if (IsValid(subtitles.GetNode()) && subtitles.Refresh())
	{
		const int32_t n = subtitles.GetNode()->GetValue();
		// The text is set only on a change. The number starts at -1, so the time before the first
		// marker leaves the window untouched.
		if (n != shownSubtitle)
		{
			shownSubtitle = n;
			ShowSubtitle(n);
		}
	}
}

void CCutsceneScreen::RunSegments()
{
	if (!IsValid(transceiver))
		return;
	transceiver->AdvanceClock(true, screenTime);
	uint32_t end = 0;
	while (transceiver->CanRunSegment(&end))
	{
		transceiver->RunSegment();
		// Checked again on each pass, because a segment may run the leave command and destroy the
		// cut-scene while the loop still has segments to go.
		if (IsValid(cutscene))
			transceiver->AddCommand(new NWorld::CSetWorldTime(cutscene->GetWorld(), end));
	}
	transceiver->ProcessNetwork();
}

void CCutsceneScreen::StartMusic()
{
	const NDb::SAnimScene *scene = IsValid(cutscene) ? cutscene->GetScene() : nullptr;
	SCameraView *view = GetCurrentView();
	if (scene == nullptr || !scene->music || view == nullptr || !view->renderWorld)
		return;
	NWorld::IWorld *world = cutscene->GetWorld();
	music = StartMusicRecord(view->renderWorld->GetSoundScene(), scene->music->GetRecordNumber(), world != nullptr ? world->GetWorldTime() : 0);
}

nstl::wstring CCutsceneScreen::MakeSubtitleText(const NDb::SAnimScene *scene, int32_t n)
{
	nstl::wstring text;
	if (n < 0 || scene == nullptr)
		return text;
	const NDb::SText *header = scene->subtitles.header.GetPtr();
	// An empty header counts as none. A number past the last line yields the header alone.
	text = header != nullptr && !header->wszText.empty() ? header->wszText : nstl::wstring(DEFAULT_SUBTITLE_HEADER);
	if (static_cast<size_t>(n) < scene->subtitles.lines.size())
		if (const NDb::SText *line = scene->subtitles.lines[static_cast<size_t>(n)].GetPtr())
			text += line->wszText;
	return text;
}

void CCutsceneScreen::ShowSubtitle(int32_t n)
{
	IWindow *window = screenWindow ? screenWindow->GetChild(SUBTITLES_WINDOW, false) : nullptr;
	if (!IsValid(window))
		return;
	window->SetText(MakeSubtitleText(IsValid(cutscene) ? cutscene->GetScene() : nullptr, n));
}

bool CCutsceneScreen::ProcessMessage(const SGameMessage &message)
{
	if (CAdventureBaseScreen::ProcessMessage(message))
		return true;
	NInput::SetBindSection(KEY_SECTION, true);
	if (camera)
		camera->ProcessMessage(message, IsCursorOverWindow());
	return false;
}

void CCutsceneScreen::Draw(bool active)
{
	if (!active || !NGfx::IsDeviceReady())
		return;
	// The ambience moves with the screen's own time, like the scene.
	ticker.Advance(1.0f, screenTime);
	NGScene::SDrawRequest request;
	UpdateCamera(&request, CVec2(0, 0));
	// The animated camera answers fixed placements; the view follows its bone,
	// and stays where it was while the bone cannot be read.
	if (auto *animated = dynamic_cast<CAnimatedCamera *>(camera.GetPtr()); animated != nullptr && animated->GetEye(&lastEye))
		hasEye = true;
	// Replaces the camera that UpdateCamera() put into the request; that one stands until the
	// first eye has been read.
	if (hasEye)
		request.camera = lastEye;
	DrawView(request, IsValid(transceiver) ? transceiver->GetDisplayTime() : 0);
	BeginView2D();
	if (interfaceVisible && view2D && screenWindow)
	{
		CUIVisitor visitor(view2D, view2D->GetScreenSize());
		screenWindow->Draw(&visitor);
	}
	if (view2D)
		view2D->Flush();
	CAdventureBaseScreen::Draw(active);
}

// Returns true only when this call posted the command. The flag is saved, so a game saved between
// the command and its effect doesn't post another after loading.
bool CCutsceneScreen::Leave()
{
	if (!IsValid(cutscene) || leaving || !IsValid(transceiver))
		return false;
	transceiver->AddCommand(new NWorld::CCutsceneLeave(player));
	leaving = true;
	return true;
}

void CCutsceneScreen::OnLeaveCommand(const nstl::string &name, const nstl::vector<nstl::wstring> &args, void *context)
{
	// Any argument at all prints the usage and leaves the scene running.
	if (!args.empty())
	{
		GetConsoleOut() << EConsoleColor::Green << "usage: " << name.c_str() << CConsoleStream::EndLine;
		GetConsoleOut() << EConsoleColor::Green << "Leaves cutscene screen." << CConsoleStream::EndLine;
		return;
	}
	if (!static_cast<CCutsceneScreen *>(context)->Leave())
		GetConsoleOut() << EConsoleColor::Red << "CutsceneScreen is in exiting state already" << CConsoleStream::EndLine;
}

int CCutsceneScreen::Serialize(IBinSaver &saver)
{
	saver.AddBase<CAdventureBaseScreen>(this);
	saver.AddPtr(2, &transceiver);
	saver.AddPtr(3, &cutscene);
	saver.AddPtr(4, &player);
	// The watch is saved through a local reference: when writing it holds the current node, when
	// reading it receives the loaded one, which SetNode() then hands back to the watch.
	CObj<CFuncBase<int32_t>> animator = subtitles.GetNode();
	saver.Add(5, &animator);
	saver.Add(6, &shownSubtitle);
	saver.Add(7, &leaving);
	saver.Add(8, &firstStep);
	saver.Add(9, &music);
	if (saver.IsReading())
		subtitles.SetNode(animator);
	return 0;
}
} // namespace NUI

REGISTER_CLASS(NUI::CCutsceneScreen::CLASS_ID, NUI::CCutsceneScreen)
