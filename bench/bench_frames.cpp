// Frames per second of the game's two big screens at 1024 x 768 on llvmpipe
// (headless EGL), once with 8 and once with 2 rasteriser threads
// (LP_NUM_THREADS; each count runs in a child process of its own, since Mesa
// reads it when the context is made).
//
// BM_AdventureFrame / BM_ArenaFrame: the screen's whole frame as the shell
// runs it: the idle message, the step (segments, interface update, drawing,
// the device's end of frame), then glFinish so that the frame is really
// drawn. Demo map 149: the adventure screen on player 1's first hero after
// the start's dialogs; the arena of that hero against the map's first
// monster band.
//
// BM_AdventureSplit / BM_ArenaSplit: where the time of a frame goes, one
// whole frame drawn as the screen's Draw draws it, with glFinish between the
// parts. Scene: the camera view (render world update, the 3-D scene).
// Interface: what the screen draws over it (windows, texts, the final layer).
// Device: the device's end of frame (present, resources, frame lag).
//
// Before the benchmarks each screen's frame is counted once: draws (and of
// them blended ones), pixels shaded, clears, for the scene and the interface
// apart (every draw then waits for its pixel count, so this frame is not timed),
// and the scene's overdraw: its pixels shaded over the screen's, against 2.
//
// Then a few frames of the map's view are timed draw by draw (each waited for,
// the quickest of a few runs) and summed by program pair: where the scene's
// time goes, pass by pass, with the processor time Mesa's threads spent.
//
// The CPU column of the screens' rows is the whole process's processor time
// per frame, Mesa's rasteriser threads included: the work a frame costs,
// which a loaded machine changes far less than the frame's wall time. The
// main_thread_ms counter is the part of it spent on the drawing thread.
//
// BM_ReferenceClear: the outside reference, Mesa alone: a colour and depth
// clear of the 1024 x 768 frame, four blended full-screen quads in plain
// fixed-function OpenGL and glFinish, about the least a frame costs here.
// The summary prints each screen's frames per second against the target of
// its thread count (60 with 8 threads, 30 with 2) and its frame time as a
// multiple of the reference.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "anim/model_file_loaders.h"
#include "bench/median_summary.h"
#include "console/console_buffer.h"
#include "fileio/data_storage.h"
#include "fileio/resource_db.h"
#include "gfx/tests/gl/headless_gl_device.h"
#include "main/game_messages.h"
#include "platform/clock.h"
#include "platform/gfxdevice/gl/gl_backend.h"
#include "misc/class_registry.h"
#include "misc/singletons.h"
#include "screens/adventure/adventure_screen.h"
#include "screens/cameras/mission_camera.h"
#include "screens/combat/combat_arena_screen.h"
#include "transport/game_start.h"
#include "ui/text/ml_font_table.h"
#include "ui/ui_factory.h"
#include "ui/virtual_screen.h"
#include "world/advmap/adv_map_answer_commands.h"
#include "world/advmap/adv_map_monster.h"
#include "world/combat/battle_start.h"
#include "world/kingdom/world_log.h"
#include "world/records/db_arena.h"
#include "world/state/version_tracker.h"

LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(UIScreen)
LINK_REGISTRATION_UNIT(UIText)
LINK_REGISTRATION_UNIT(Widgets)
LINK_REGISTRATION_UNIT(ObjectLists)
LINK_REGISTRATION_UNIT(ScreenBoxes)
LINK_REGISTRATION_UNIT(ScreenDialogs)
LINK_REGISTRATION_UNIT(CombatArena)
LINK_REGISTRATION_UNIT(WorldModelClasses)
LINK_REGISTRATION_UNIT(GameDataRecords)
LINK_REGISTRATION_UNIT(SceneRecords)
LINK_REGISTRATION_UNIT(RenderMaterials)
LINK_REGISTRATION_UNIT(TransportClasses)
LINK_REGISTRATION_UNIT(CameraRecords)

namespace
{
constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;
constexpr int32_t DEMO_MAP = 149;
constexpr uint32_t FRAME_MS = 16;
// The most pixels a scene may shade, in screens, the shadow map's included.
constexpr double OVERDRAW_TARGET = 2.0;

using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point from, TClock::time_point to)
{
	return std::chrono::duration<double>(to - from).count();
}

// The processor time of the calling thread: the game's and the driver's
// work on it (vertex work, binning), which the rasteriser threads wait for.
double ThreadCpuSeconds()
{
	timespec t{};
	clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
	return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A screen of the running game, stepped as the shell steps the top screen.
struct SScreenRun
{
	CObj<NUI::CBaseScreen> screen;
	NWorld::ITransceiver *transceiver = nullptr;
	CVec2 projectionCentre;
	uint32_t now = 1000;

	// The arena's battle still runs (the screen draws nothing once it is over).
	NWorld::IPlayer *player = nullptr;
	bool IsRunning() const { return player == nullptr || IsValid(player->GetCombat()); }
	// A new battle in place of one that ended; false when none can start.
	bool (*restart)() = nullptr;

	void Frame()
	{
		now += FRAME_MS;
		SGameMessage tick = NInput::MakeMessage("", 0, 0, GMK_IDLE);
		tick.time = now;
		screen->ProcessMessage(tick);
		screen->Step(true);
	}
};

// Everything the screens stand on, kept for the whole run of one thread count.
struct SGame
{
	NGfxDevice::TGfxPtr<NGfxDevice::IGfxSystem> system;
	std::filesystem::path folder;
	NWorld::SLocalGame game;
	std::unique_ptr<NUIText::CMLFontTable> fonts;
	SScreenRun adventure;
	SScreenRun arena;
	bool ok = false;
};

SGame &Game()
{
	static SGame game;
	return game;
}

NWorld::CAdvMapMonster *FirstMonster(NWorld::IWorld *world)
{
	for (const CObj<CObjectBase> &object : world->GetFloor(0)->GetObjects())
		if (auto *monster = dynamic_cast<NWorld::CAdvMapMonster *>(object.GetPtr()); IsValid(monster))
			return monster;
	return nullptr;
}

// The start's dialogs are answered and their boxes closed, as a player
// would before looking at the map.
void AnswerDialogs(NUI::CAdventureScreen *screen, NWorld::IWorld *world, CPtr<CObjectBase> *answered)
{
	if (CObjectBase *entry = world->GetWorldLog()->GetFirst(); entry != nullptr && entry != answered->GetPtr())
	{
		*answered = entry;
		screen->GetTransceiver()->AddCommand(new NWorld::CRemoveLogEntry(world, entry));
	}
	NUI::IWindow *root = screen->GetScreenWindow();
	for (const char *name : {"AdventureDialog", "MessageBox", "LevelUpBox", "ChestBox"})
		for (int closed = 0; closed < 16 && root != nullptr; ++closed)
		{
			NUI::IWindow *box = root->GetChild(name, true);
			if (box == nullptr || box->GetParent() == nullptr)
				break;
			box->GetParent()->RemoveChild(box);
		}
}

bool OpenArena();

bool OpenGame()
{
	SGame &g = Game();
	if (NGfxTest::OpenHeadlessGlDevice(&g.system, "1024x768", NGfxTest::EShaders::PROGRAMMABLE) != NGfxTest::EDeviceOpen::OPENED)
	{
		std::fprintf(stderr, "no OpenGL context can be made here\n");
		return false;
	}
	NAnimation::InstallModelFileReaders();
	NDb::ClearCache();
	if (!NDataStorage::Mount(ENGINE_BINARY_DIR "/data"))
	{
		std::fprintf(stderr, "the demo data is not built (%s)\n", ENGINE_BINARY_DIR "/data");
		return false;
	}
	NDb::PostLoadAll();
	NUI::SetScreenSizeGlobal(WIDTH, HEIGHT);
	NUI::SetScreenOriginGlobal(0, 0);
	SetSingleton(new NUI::CUIFactory(), SINGLETON_ID_UI_FACTORY);
	// The game's replay goes to a folder of its own ("..\Profiles\").
	char pattern[] = "/tmp/bench_frames_XXXXXX";
	g.folder = mkdtemp(pattern);
	std::filesystem::create_directories(g.folder / "bin");
	std::filesystem::current_path(g.folder / "bin");
	if (!NWorld::CreateLocalGame(DEMO_MAP, 1, true, &g.game))
		return false;
	NWorld::IWorld *world = g.game.setup.pWorld;
	NWorld::IPlayer *player = g.game.setup.players[0];

	CObj<NUI::CAdventureScreen> adventure = new NUI::CAdventureScreen(g.game.setup.pMap);
	if (!adventure->Init(g.game.pTransceiver, world, player))
		return false;
	g.fonts = std::make_unique<NUIText::CMLFontTable>(adventure->GetView2D()->GetTextLocaleInfo());
	NUI::SetMLFontTable(g.fonts.get());
	const NCamera::SMissionCamera &mission = NCamera::GetMissionCamera();
	g.adventure = {adventure.GetPtr(), g.game.pTransceiver, CVec2(mission.projCenterX, mission.projCenterY)};
	CPtr<CObjectBase> answered;
	for (int frame = 0; frame < 300; ++frame)
	{
		AnswerDialogs(adventure, world, &answered);
		g.adventure.Frame();
	}

	return OpenArena();
}

// The arena screen over a battle of player 1's first hero against the first
// monster band left on the map.
bool OpenArena()
{
	SGame &g = Game();
	NWorld::IWorld *world = g.game.setup.pWorld;
	NWorld::IPlayer *player = g.game.setup.players[0];
	NWorld::IAdvMapHero *hero = player->GetHeroes().empty() ? nullptr : world->FindHero(player->GetHeroes()[0]);
	NWorld::CAdvMapMonster *monster = FirstMonster(world);
	if (hero == nullptr || monster == nullptr || !NWorld::StartAdventureCombat(world, monster, hero))
		return false;
	world->GetVersionTracker()->CommitVersion();
	CObj<NUI::CCombatArenaScreen> arena = new NUI::CCombatArenaScreen();
	if (!arena->Init(world, player->GetCombat(), player, g.game.pTransceiver))
		return false;
	NUI::SCameraView *view = arena->GetCameraView(0);
	NDb::SArenaDesc *desc = player->GetCombat()->GetArenaDesc();
	if (desc != nullptr && !desc->ambientLights.empty())
		view->gameView->SetAmbientLight(desc->ambientLights[0], view->renderWorld->GetTime());
	const uint32_t now = g.arena.screen.GetPtr() != nullptr ? g.arena.now : g.adventure.now;
	g.arena = {arena.GetPtr(), g.game.pTransceiver, CVec2(0, 0), now, player, &OpenArena};
	for (int frame = 0; frame < 60; ++frame)
		g.arena.Frame();
	return g.arena.IsRunning();
	return true;
}

void CloseGame()
{
	SGame &g = Game();
	g.adventure = SScreenRun();
	g.arena = SScreenRun();
	g.game = NWorld::SLocalGame();
	NUI::SetMLFontTable(nullptr);
	g.fonts.reset();
	SetSingleton(nullptr, SINGLETON_ID_UI_FACTORY);
	NDataStorage::Shutdown();
	NDb::ClearCache();
	NGfxTest::CloseHeadlessGlDevice();
	g.system = NGfxDevice::TGfxPtr<NGfxDevice::IGfxSystem>();
	std::error_code ignored;
	std::filesystem::current_path("/");
	std::filesystem::remove_all(g.folder, ignored);
}

void RunFrames(benchmark::State &state, SScreenRun *run)
{
	if (!Game().ok)
	{
		state.SkipWithError("the game did not start");
		return;
	}
	double total = 0;
	double mainThread = 0;
	for (auto _ : state)
	{
		// A battle that ended is followed by the next one, untimed.
		if (!run->IsRunning() && (run->restart == nullptr || !run->restart()))
		{
			state.SkipWithError("no battle is left to draw");
			return;
		}
		const TClock::time_point start = TClock::now();
		const double startThread = ThreadCpuSeconds();
		run->Frame();
		glFinish();
		mainThread += ThreadCpuSeconds() - startThread;
		total += Seconds(start, TClock::now());
	}
	state.counters["frame_ms"] = total * 1000 / double(state.iterations());
	state.counters["fps"] = double(state.iterations()) / total;
	state.counters["main_thread_ms"] = mainThread * 1000 / double(state.iterations());
}

// The screen's view, as its Draw draws it.
void DrawScene(SScreenRun *run, NGScene::SDrawRequest *request)
{
	NUI::CBaseScreen *screen = run->screen;
	auto *adventure = dynamic_cast<NUI::CAdventureScreen *>(screen);
	// The ambience (birds, effects) moves on before the map is drawn.
	if (adventure != nullptr)
		adventure->GetTicker().Advance(1.0f, NPlatform::GetTickCountMs());
	screen->UpdateCamera(request, run->projectionCentre);
	// The adventure map's view as its screen draws it: nothing under the panel.
	if (adventure != nullptr)
		adventure->AddCoveredByPanel(request);
	screen->DrawView(*request, run->transceiver->GetDisplayTime());
}

// What the screen draws over its view.
void DrawInterface(SScreenRun *run, const NGScene::SDrawRequest &request)
{
	if (auto *adventure = dynamic_cast<NUI::CAdventureScreen *>(run->screen.GetPtr()))
		adventure->DrawInterface(request, run->transceiver->GetDisplayTime());
	else if (auto *arena = dynamic_cast<NUI::CCombatArenaScreen *>(run->screen.GetPtr()))
		arena->DrawInterface(run->transceiver->GetDisplayTime());
}

void RunSplit(benchmark::State &state, SScreenRun *run)
{
	if (!Game().ok)
	{
		state.SkipWithError("the game did not start");
		return;
	}
	double scene = 0, interface = 0, device = 0;
	for (auto _ : state)
	{
		const TClock::time_point sceneStart = TClock::now();
		NGScene::SDrawRequest request;
		DrawScene(run, &request);
		glFinish();
		const TClock::time_point sceneDrawn = TClock::now();
		DrawInterface(run, request);
		glFinish();
		const TClock::time_point interfaceDrawn = TClock::now();
		NGfx::EndFrame();
		glFinish();
		scene += Seconds(sceneStart, sceneDrawn);
		interface += Seconds(sceneDrawn, interfaceDrawn);
		device += Seconds(interfaceDrawn, TClock::now());
	}
	const double n = double(state.iterations());
	state.counters["scene_ms"] = scene * 1000 / n;
	state.counters["interface_ms"] = interface * 1000 / n;
	state.counters["device_ms"] = device * 1000 / n;
}

// One frame of the screen counted: the scene and the interface apart.
void PrintDrawCounts(const char *name, SScreenRun *run)
{
	if (run->screen == nullptr)
		return;
	const auto print = [name](const char *part, const NGfxDevice::SGlDrawCounts &c) {
		std::printf("%s %s: %llu draws (%llu blended), %llu pixels shaded (%llu blended), %llu clears of %llu pixels\n", name, part,
			(unsigned long long)c.draws, (unsigned long long)c.blendedDraws, (unsigned long long)c.pixels, (unsigned long long)c.blendedPixels,
			(unsigned long long)c.clears, (unsigned long long)c.clearedPixels);
	};
	// The map's frames first: the arena's frames took the 2D page's
	// rectangles, and the pictures loaded again would end batches (the
	// arena, counted next, has only just been drawn).
	for (int frame = 0; frame < 3 && run->restart == nullptr; ++frame)
		run->Frame();
	NGfxDevice::ResetGlDrawCounts();
	NGfxDevice::SetGlDrawCounting(true);
	NGScene::SDrawRequest request;
	DrawScene(run, &request);
	const NGfxDevice::SGlDrawCounts scene = NGfxDevice::GetGlDrawCounts();
	print("scene", scene);
	const double overdraw = double(scene.pixels) / double(WIDTH * HEIGHT);
	std::printf("%s scene overdraw: %.2f (pixels shaded / screen pixels; target %.1f: %s)\n", name, overdraw, OVERDRAW_TARGET,
		overdraw <= OVERDRAW_TARGET ? "met" : "not met");
	NGfxDevice::ResetGlDrawCounts();
	DrawInterface(run, request);
	print("interface", NGfxDevice::GetGlDrawCounts());
	NGfxDevice::SetGlDrawCounting(false);
	NGfx::EndFrame();
	glFinish();
}

// Where the scene's time goes: a few frames of the view with every draw
// waited for, summed by program pair (pixel, vertex; "ff" the fixed-function
// half), the slowest first.
void PrintProgramTimes(const char *name, SScreenRun *run)
{
	if (run->screen == nullptr)
		return;
	constexpr int FRAMES = 10;
	NGfxDevice::ResetGlDrawTimes();
	NGfxDevice::SetGlDrawTiming(true);
	for (int frame = 0; frame < FRAMES; ++frame)
	{
		NGScene::SDrawRequest request;
		DrawScene(run, &request);
		glFinish();
		NGfx::EndFrame();
	}
	NGfxDevice::SetGlDrawTiming(false);
	std::vector<NGfxDevice::SGlProgramTime> rows = NGfxDevice::GetGlDrawTimes();
	std::sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) { return a.cpuMilliseconds > b.cpuMilliseconds; });
	const auto number = [](uint32_t n) { return n == 0xFFFFFFFFu ? std::string("ff") : std::to_string(n); };
	for (const NGfxDevice::SGlProgramTime &row : rows)
		std::printf("%s scene programs %s/%s: %.2f ms (processor %.2f ms), %.1f draws, %.0f pixels a frame\n", name,
			number(row.pixelProgram).c_str(), number(row.vertexProgram).c_str(), row.milliseconds / FRAMES, row.cpuMilliseconds / FRAMES,
			double(row.draws) / FRAMES, double(row.pixels) / FRAMES);
}

void BM_AdventureFrame(benchmark::State &state) { RunFrames(state, &Game().adventure); }
void BM_AdventureSplit(benchmark::State &state) { RunSplit(state, &Game().adventure); }
void BM_ArenaFrame(benchmark::State &state) { RunFrames(state, &Game().arena); }
void BM_ArenaSplit(benchmark::State &state) { RunSplit(state, &Game().arena); }

// Mesa's own work for a frame of the same size: a clear and four blended
// full-screen quads (the overdraw of a 3-D view under a few layers of
// interface) in plain fixed-function OpenGL, then glFinish.
void DrawReferenceFrame()
{
	// A frame buffer of its own, so that the reference draws into real
	// memory whatever the device has bound.
	static GLuint framebuffer = 0;
	if (framebuffer == 0)
	{
		GLuint buffers[2];
		glGenRenderbuffers(2, buffers);
		glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
		glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, WIDTH, HEIGHT);
		glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
		glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, WIDTH, HEIGHT);
		glGenFramebuffers(1, &framebuffer);
		glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
	}
	GLint previous = 0;
	glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
	glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
	glPushAttrib(GL_ALL_ATTRIB_BITS);
	glUseProgram(0);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glViewport(0, 0, WIDTH, HEIGHT);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_CULL_FACE);
	glDisable(GL_SCISSOR_TEST);
	glDisable(GL_STENCIL_TEST);
	glDisable(GL_TEXTURE_2D);
	glDisable(GL_LIGHTING);
	glDisable(GL_FOG);
	glEnable(GL_BLEND);
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	glMatrixMode(GL_PROJECTION);
	glPushMatrix();
	glLoadIdentity();
	glMatrixMode(GL_MODELVIEW);
	glPushMatrix();
	glLoadIdentity();
	glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	for (int layer = 0; layer < 4; ++layer)
	{
		glColor4f(0.25f * float(layer), 0.5f, 1.0f - 0.25f * float(layer), 0.5f);
		glBegin(GL_QUADS);
		glVertex2f(-1, -1);
		glVertex2f(1, -1);
		glVertex2f(1, 1);
		glVertex2f(-1, 1);
		glEnd();
	}
	glPopMatrix();
	glMatrixMode(GL_PROJECTION);
	glPopMatrix();
	glPopAttrib();
	// Read one pixel back so that the drawing is really done, as a frame
	// shown on the screen is.
	uint8_t pixel[4];
	glReadPixels(WIDTH / 2, HEIGHT / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
	glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
}

void BM_ReferenceClear(benchmark::State &state)
{
	if (!Game().ok)
	{
		state.SkipWithError("the game did not start");
		return;
	}
	// Mesa compiles its programs for these states on the first frames.
	for (int frame = 0; frame < 5; ++frame)
		DrawReferenceFrame();
	double total = 0;
	for (auto _ : state)
	{
		const TClock::time_point start = TClock::now();
		DrawReferenceFrame();
		total += Seconds(start, TClock::now());
	}
	state.counters["reference_ms"] = total * 1000 / double(state.iterations());
	// The device applies its states by difference: give them back.
	NGfx::ReapplyRenderStates();
}

BENCHMARK(BM_ReferenceClear)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_AdventureFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_AdventureSplit)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_ArenaFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_ArenaSplit)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->MinTime(3.0);

// From the medians of the repetitions when they were asked for.
void PrintSummary(const NBenchSummary::CMedianReporter &results, const char *threads, const char *name, const char *screen, double target)
{
	const NBenchSummary::SResult *frame = results.Find(std::string("BM_") + screen + "Frame");
	const NBenchSummary::SResult *split = results.Find(std::string("BM_") + screen + "Split");
	const NBenchSummary::SResult *reference = results.Find("BM_ReferenceClear");
	if (frame == nullptr || split == nullptr || reference == nullptr)
		return;
	const double frameMs = frame->Counter("frame_ms");
	const double referenceMs = reference->Counter("reference_ms");
	const double fps = frameMs > 0 ? 1000 / frameMs : 0;
	std::printf("%s, %s threads: %.1f fps (target %.0f: %s), %.1f ms a frame; reference frame %.2f ms, ours / reference = %.1f; "
				"scene %.1f ms, interface %.1f ms, device %.1f ms\n",
		name, threads, fps, target, fps >= target ? "met" : "not met", frameMs, referenceMs, referenceMs > 0 ? frameMs / referenceMs : 0.0,
		split->Counter("scene_ms"), split->Counter("interface_ms"), split->Counter("device_ms"));
}

int RunForThreads(const char *threads, double targetFps, int argc, char **argv)
{
	setenv("LP_NUM_THREADS", threads, 1);
	Game().ok = OpenGame();
	if (Game().ok)
	{
		PrintDrawCounts("adventure map", &Game().adventure);
		PrintDrawCounts("combat arena", &Game().arena);
		PrintProgramTimes("adventure map", &Game().adventure);
	}
	benchmark::Initialize(&argc, argv);
	NBenchSummary::CMedianReporter results;
	benchmark::RunSpecifiedBenchmarks(&results);
	if (Game().ok)
	{
		PrintSummary(results, threads, "adventure map", "Adventure", targetFps);
		PrintSummary(results, threads, "combat arena", "Arena", targetFps);
	}
	// Lines the game printed while it ran: missing records and the like.
	int lines = 0;
	while (const char *line = GetConsoleBuffer()->ReadA(CONSOLE_CHANNEL_GENERAL))
		if (lines++ < 20)
			std::printf("console: %s\n", line);
	const bool ok = Game().ok;
	CloseGame();
	std::fflush(stdout);
	return ok ? 0 : 1;
}
} // namespace

// Each thread count, with its frames-per-second target, in a child process
// of its own (BENCH_FRAMES_THREADS=2, say, runs only that one).
int main(int argc, char **argv)
{
	int result = 0;
	const char *only = std::getenv("BENCH_FRAMES_THREADS");
	struct SThreads
	{
		const char *count;
		double targetFps;
	};
	for (const SThreads &run : {SThreads{"8", 60}, SThreads{"2", 30}})
	{
		if (only != nullptr && std::string(only) != run.count)
			continue;
		std::fflush(stdout);
		const pid_t child = fork();
		if (child == 0)
			_exit(RunForThreads(run.count, run.targetFps, argc, argv));
		int status = 0;
		waitpid(child, &status, 0);
		if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
			result = 1;
	}
	return result;
}
