// Joins the particle effects to the scene when this library is linked: the
// reader of "Effects" files, the recalculation of the particle and rain
// animators, and the game view's makers of point glows and sprites.
#include <set>
#include <string>

#include "console/console_stream.h"
#include "effects/particles/particle_animation.h"
#include "effects/particles/particle_file.h"
#include "effects/particles/point_glow.h"
#include "effects/particles/rain_effect.h"
#include "effects/particles/sprite_effect.h"
#include "fileio/file_requests.h"
#include "misc/class_registry.h"
#include "scene/view/object_creators.h"

DEFINE_REGISTRATION_UNIT(EffectsParticles)
// The particle geometries the transparent renderer draws through, made by id.
LINK_REGISTRATION_UNIT(SceneParticleGeometry)

namespace NGScene
{
namespace
{
CParticlesInfo *ReadDescription(CFileRequest *request)
{
	CMemoryStream &stream = request->GetStream();
	if (stream.GetSize() <= 0)
		return nullptr; // missing or not read: nothing to say twice
	CParticleFile *file = new CParticleFile;
	std::string error;
	if (!ReadParticleFile(reinterpret_cast<const uint8_t *>(stream.GetBuffer()), size_t(stream.GetSize()), file, &error))
	{
		const CObj<CParticleFile> refused = file; // released here
		// A refused file is asked for again by every effect that plays it:
		// said once per file.
		static std::set<std::string> told;
		if (told.insert(request->GetFileName().c_str()).second)
			GetConsoleOut() << "particles: \"" << request->GetFileName().c_str() << "\" refused: " << error.c_str() << CConsoleStream::EndLine;
		return nullptr;
	}
	return file;
}

CPtrFuncBase<CParticleEffect> *MakePointGlow(const SGlowRequest &request)
{
	return new CPointGlowAnimator(request.scene, request.time, request.position, request.texture, request.size.x, request.valueA, request.valueB);
}

CPtrFuncBase<CParticleEffect> *MakeSprite(const SGlowRequest &request)
{
	return new CSpriteAnimator(request.scene, request.position, request.axis, request.texture, request.size);
}

struct SInstall
{
	SInstall()
	{
		SParticleEffectMakers &makers = GetParticleEffectMakers();
		makers.readDescription = &ReadDescription;
		makers.recalcParticles = &RecalcParticleAnimator;
		makers.recalcRain = &RecalcRainAnimator;
		SObjectCreators &creators = GetObjectCreators();
		creators.pointGlow = &MakePointGlow;
		creators.sprite = &MakeSprite;
	}
} install;
} // namespace
} // namespace NGScene
