/*
 * Saves and loads rectangle lists through one routine per type, so both directions share the chunk
 * numbers.
 */
#include "scene2d/rect_list.h"

#include "fileio/bin_saver.h"

int SRectList::SRect::Serialize(IBinSaver &saver)
{
	saver.Add(2, &x);
	saver.Add(3, &y);
	saver.Add(4, &w);
	saver.Add(5, &h);
	if (saver.StartChunk(6, 1))
	{
		// The four texel edges travel as one 16-byte block, hence the copy out and back.
		float source[4] = {srcLeft, srcTop, srcRight, srcBottom};
		saver.DataChunk(2, source, 16, 1);
		srcLeft = source[0];
		srcTop = source[1];
		srcRight = source[2];
		srcBottom = source[3];
		saver.FinishChunk();
	}
	saver.Add(7, &color);
	return 0;
}

int SRectList::Serialize(IBinSaver &saver)
{
	saver.AddVector(2, &rects);
	saver.Add(3, &depth);
	return 0;
}
