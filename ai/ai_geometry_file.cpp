/*
 * Parses the exporter's AI geometry files into an SExporterFile, tests its lists, and turns a file
 * that passed into runtime geometry or skin points. The two Build functions index vertices on the
 * strength of those tests, so ReadExporterFile has to succeed first. The same Serialize functions
 * serve reading and writing, which makes the chunk numbers in them the file format.
 */
#include "ai/ai_geometry_file.h"

#include "fileio/bin_saver.h"
#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"

namespace NAI
{
int SExporterPart::Serialize(IBinSaver &saver)
{
	saver.AddRawVector(1, &vertices);
	saver.AddRawVector(2, &triangles);
	saver.AddRawVector(3, &skin);
	saver.Add(10, &value);
	saver.AddRawVector(11, &records);
	return 0;
}

void SExporterFile::Serialize(IBinSaver &saver)
{
	saver.AddRawVector(1, &vertices);
	saver.AddRawVector(2, &triangles);
	saver.AddHashMap(4, &parts);
	saver.AddRawVector(6, &weightedPoints);
}

namespace
{
bool CheckLists(const nstl::vector<CVec3> &vertices, const nstl::vector<STriangle> &triangles, nstl::string *error)
{
	// A count equal to the limit passes: with 65,536 vertices the largest index is 65,535, which
	// still fits 16 bits.
	if (vertices.size() > size_t(MAX_MODEL_VERTICES))
	{
		*error = "more than 65536 vertices in one part";
		return false;
	}
	for (const STriangle &t : triangles)
		if (t.i1 >= vertices.size() || t.i2 >= vertices.size() || t.i3 >= vertices.size())
		{
			*error = "a triangle names a vertex the part does not have";
			return false;
		}
	return true;
}

bool CheckSkin(const SExporterPart &part, nstl::string *error)
{
	// Starting at 0 lets the first entry name vertex 0 or 1. The run 0, 0, 1, 2 passes and 0, 2
	// fails; ConvertSkinEntries steps one vertex at a time and depends on this.
	int32_t previous = 0;
	for (const SSkinEntry &entry : part.skin)
	{
		// Entries run vertex by vertex: the same vertex again or the next one.
		if (entry.vertex < 0 || size_t(entry.vertex) >= part.vertices.size() || entry.vertex < previous || entry.vertex > previous + 1)
		{
			*error = "skin entries do not run vertex by vertex through the part";
			return false;
		}
		previous = entry.vertex;
	}
	return true;
}
} // namespace

bool ReadExporterFile(const uint8_t *data, size_t size, SExporterFile *file, nstl::string *error)
{
	*file = SExporterFile();
	// The stream takes its length as an int, so a larger size would turn negative in the cast
	// below.
	if (size > size_t(0x7FFFFFFF))
	{
		*error = "file too large";
		return false;
	}
	try
	{
		CMemoryStream stream;
		stream.Write(data, int(size));
		// Writing leaves the position at the end, so the stream is rewound before the saver reads
		// it.
		stream.Seek(0);
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_READ_UNCOMPRESSED);
		if (!saver)
		{
			*error = "not a chunk stream";
			return false;
		}
		file->Serialize(*saver);
	}
	catch (const SFileIOError &failure)
	{
		*file = SExporterFile();
		*error = failure.what();
		return false;
	}
	if (file->vertices.empty() && file->triangles.empty() && file->parts.empty() && file->weightedPoints.empty())
	{
		*error = "no AI geometry in the file";
		return false;
	}
	// Once valid is false the && chain runs no further check, so the error text stays that of the
	// first failure.
	bool valid = CheckLists(file->vertices, file->triangles, error);
	for (const auto &entry : file->parts)
		valid = valid && CheckLists(entry.second.vertices, entry.second.triangles, error) && CheckSkin(entry.second, error);
	if (!valid)
		*file = SExporterFile();
	return valid;
}

void WriteExporterFile(SExporterFile &file, CMemoryStream *stream)
{
	CObj<IBinSaver> saver = CreateStructureSaver(stream, SAVER_WRITE);
	file.Serialize(*saver);
}

void BuildGeometryFromFile(SExporterFile &file, CGeometryInfo *geometry)
{
	geometry->weightedPoints = file.weightedPoints;
	if (!file.parts.empty())
	{
		// With even one numbered part present, the default lists are ignored.
		for (const auto &entry : file.parts)
			RegisterPart(&geometry->parts, entry.first, entry.second.vertices, entry.second.triangles, entry.second.value, entry.second.records);
	}
	else
		RegisterPart(&geometry->parts, 0, file.vertices, file.triangles, 0, {});
	geometry->ComputeBound();
	geometry->weightedCentre = ComputeWeightedCentre(&geometry->weightedPoints);
}

void ConvertSkinEntries(const nstl::vector<SSkinEntry> &entries, int32_t vertexCount, nstl::vector<SSkinWeights> *weights)
{
	weights->clear();
	// A negative count becomes 0, since the cast to size_t would make it huge. Vertices without
	// entries keep a default record.
	weights->resize(size_t(vertexCount < 0 ? 0 : vertexCount));
	int32_t current = 0;
	int32_t influences = 0;
	for (const SSkinEntry &entry : entries)
	{
		if (current >= vertexCount)
			break;
		if (entry.vertex != current)
		{
			++current;
			if (current >= vertexCount)
				break;
			influences = 0;
		}
		// A fifth influence is dropped and the rest are not rescaled: five weights of 0.2 leave
		// four that sum to 0.8.
		if (influences >= 4)
			continue;
		SSkinWeights &w = (*weights)[size_t(current)];
		w.weights[influences] = entry.weight;
		w.bones[influences] = entry.bone;
		++influences;
	}
}

void BuildSkinPointsFromFile(SExporterFile &file, CFileSkinPoints *skin)
{
	skin->weightedPoints = file.weightedPoints;
	skin->weightedCentre = ComputeWeightedCentre(&skin->weightedPoints);
	// Default lists yield no skin points; a file without numbered parts adds none here.
	for (const auto &entry : file.parts)
	{
		SSkinPart &part = skin->parts[entry.first];
		part.vertices = entry.second.vertices;
		BuildConvexModel(&part.model, entry.second.triangles, part.vertices);
		ConvertSkinEntries(entry.second.skin, int32_t(part.vertices.size()), &part.weights);
	}
}
} // namespace NAI
