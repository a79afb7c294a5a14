#pragma once
// The record of an animated cut-scene: the adventure map it plays on, the
// actors (a model and its animation set each) standing at one place of that
// map, two further models, the subtitles and the music.
#include <cstdint>

#include "fileio/resource_db.h"
#include "fileio/text_records.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "world/records/db_external_records.h"
#include "world/records/db_map_desc.h"

namespace NDb
{
// A model with the animation set it plays.
struct SAnimSceneModel
{
	CRecordRef<SModel> model;
	CRecordRef<SAnimSet> animSet;

	// Chunk 2 the model, 3 the animation set.
	int Serialize(IBinSaver &saver);
};

// Where the actors stand: a map position in tiles, which the cut-scene
// raises onto the terrain, and the facing in radians.
struct SAnimSceneStart
{
	CVec2 position;
	float direction = 0;

	// Chunk 1 the direction, 4 the position.
	int Serialize(IBinSaver &saver);
};

struct SAnimSceneSubtitles
{
	CRecordRef<SBasicSkelAnim> animation;
	// The mark-up put before every line; the screen has a default without one.
	CRecordRef<SText> header;
	nstl::vector<CRecordRef<SText>> lines;

	// Chunk 1 the lines, 2 the animation, 5 the header.
	int Serialize(IBinSaver &saver);
};

struct SAnimScene : public CResource
{
	DB_RECORD_METHODS(SAnimScene, 0x50167B40);

public:
	CRecordRef<SAdvMapDesc> map;
	// One render object per actor, all at start.
	nstl::vector<SAnimSceneModel> actors;
	// Loaded and saved with the record; nothing shows it.
	SAnimSceneModel modelA;
	// Shown at the centre of the map when its model is set.
	SAnimSceneModel modelB;
	SAnimSceneStart start;
	SAnimSceneSubtitles subtitles;
	// The scene's music record (a sound record; any record class is kept).
	CRecordRef<CResource> music;

	// Chunks 1 actors, 2 map, 5 start, 6 model A, 7 model B, 8 music, 9 subtitles.
	int Serialize(IBinSaver &saver) override;
};
} // namespace NDb
