// Processors without vector kernels of ours: the written-out loop does the work.
#include "streaming/PictureToYuv420Rows.h"

const Yuv420RowFunctions* sse2Yuv420Rows()
{
    return nullptr;
}

const Yuv420RowFunctions* avx2Yuv420Rows()
{
    return nullptr;
}
