// The minimap's texture layer: sizes (a map need not be square, sides are
// kept within a floor's limit), pixel writes inside the grid only, and its
// saved form, which is drawn again after loading.
#include <gtest/gtest.h>

#include "fileio/data_stream.h"
#include "fileio/structure_saver.h"
#include "screens/minimap/minimap_layer.h"

TEST(MinimapLayer, SizesPixelsAndCleared)
{
	CObj<NUI::CMiniMapLayer> layer = new NUI::CMiniMapLayer;
	layer->SetSize(5, 3);
	layer->Clear();
	EXPECT_EQ(layer->GetWidth(), 5);
	EXPECT_EQ(layer->GetHeight(), 3);
	EXPECT_TRUE(layer->IsDirty());
	layer->SetPixel(4, 2, 0xFF112233u);
	layer->SetPixel(5, 2, 0xFFFFFFFFu);
	layer->SetPixel(2, 3, 0xFFFFFFFFu);
	layer->SetPixel(-1, 0, 0xFFFFFFFFu);
	EXPECT_EQ(layer->GetPixel(4, 2), 0xFF112233u);
	EXPECT_EQ(layer->GetPixel(5, 2), 0u);
	EXPECT_EQ(layer->GetPixel(0, 0), 0u);
	// A picture of another size is refused.
	EXPECT_FALSE(layer->SetPixels(CArray2D<uint32_t>(3, 5)));
	EXPECT_EQ(layer->GetPixel(4, 2), 0xFF112233u);
	// Sides past a floor's limit are cut; an empty side empties the layer.
	layer->SetSize(100000, 2);
	EXPECT_EQ(layer->GetWidth(), NUI::CMiniMapLayer::MAX_SIDE);
	layer->SetSize(-4, 9);
	EXPECT_EQ(layer->GetWidth(), 0);
	EXPECT_EQ(layer->GetHeight(), 0);
	layer->Clear();
	EXPECT_EQ(layer->GetPixel(0, 0), 0u);
}

TEST(MinimapLayer, SavedAndLoadedWithItsPixels)
{
	CObj<NUI::CMiniMapLayer> layer = new NUI::CMiniMapLayer;
	layer->SetSize(4, 2);
	layer->Clear();
	layer->SetPixel(3, 1, 0xFF00FF00u);
	layer->SetPixel(0, 0, 0xFFFF0000u);
	CMemoryStream stream;
	{
		CStructureSaver saver(&stream, SAVER_WRITE, TExternalObjects());
		saver.AddObj(1, &layer);
	}
	stream.Seek(0);
	CObj<NUI::CMiniMapLayer> loaded;
	{
		CStructureSaver saver(&stream, SAVER_READ, TExternalObjects());
		saver.AddObj(1, &loaded);
	}
	ASSERT_TRUE(loaded);
	EXPECT_EQ(loaded->GetWidth(), 4);
	EXPECT_EQ(loaded->GetHeight(), 2);
	EXPECT_EQ(loaded->GetPixel(3, 1), 0xFF00FF00u);
	EXPECT_EQ(loaded->GetPixel(0, 0), 0xFFFF0000u);
	EXPECT_EQ(loaded->GetPixel(1, 1), 0u);
	EXPECT_TRUE(loaded->IsDirty());
}
