#pragma once
// The banner the adventure screen shows while another player (a computer
// player or a peer) takes its turn: "Player N turn" over a bar of that
// player's progress, the bar cut (not stretched) at the progress with a
// marker at its end. Built from window record 278 (its child "Text" carries
// the caption) and kept, hidden, for the screen's life; the screen shows it
// and tells it whose turn it is after every segment of another player's turn.
#include <cstdint>

#include "scene/records/surface_records.h"
#include "ui/ui_records.h"
#include "ui/window.h"
#include "world/computer/player_ai.h"
#include "world/state/player_interface.h"

namespace NUI
{
class CEnemyTurnBox : public CWindow
{
	OBJECT_BASIC_METHODS(CEnemyTurnBox);

public:
	static constexpr uint32_t CLASS_ID = 0x2D168C00;
	static constexpr int32_t BOX_RECORD = 278;
	static constexpr int32_t BAR_PICTURE = 2106;
	static constexpr int32_t MARKER_PICTURE = 2105;
	static constexpr const char *NAME = "EnemyTurn";
	// Where the banner stands on the virtual screen.
	static constexpr float POSITION_X = 256;
	static constexpr float POSITION_Y = 621;

	CEnemyTurnBox() = default;

	// The player whose turn it is and, when it is a live one, the controller
	// whose progress the bar shows (the last progress stays otherwise).
	void SetTurn(NWorld::IPlayer *current, NWorld::IPlayerAI *progressSource);
	float GetProgress() const { return progress; }
	void SetProgress(float value) { progress = value; }

	// ---- The window -------------------------------------------------------------
	void Draw(IUIVisitor *visitor) override;
	void InitByDesc(const NDb::SUIDesc *record) override;
	void ResetState() override;
	NDb::SWindow *GetInstanceDesc() const override { return instance.GetPtr(); }

	// 1 the window, 2 box record, 3 bar picture, 4 marker picture, 5 progress,
	// 6 the window's instance record.
	int Serialize(IBinSaver &saver) override;

private:
	NDb::CRecordRef<NDb::SWindowSimple> boxRecord;
	NDb::CRecordRef<NDb::STexture> barPicture;
	NDb::CRecordRef<NDb::STexture> markerPicture;
	float progress = 0;
	CObj<NDb::SWindowSimple> instance;
};

// The caption of a player's turn.
nstl::wstring MakeEnemyTurnText(int32_t playerId);
// Builds the banner from record 278 at its place, named "EnemyTurn", hidden,
// and adds it to the parent (when there is one).
CObj<CEnemyTurnBox> CreateEnemyTurnBox(IWindow *parent);
} // namespace NUI
