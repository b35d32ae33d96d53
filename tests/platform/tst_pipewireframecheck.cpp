/*
 * Checks checkPipeWireFrame, which takes the description of one PipeWire buffer and returns the
 * offset and stride at which its picture can be read. It returns nothing when the buffer is not
 * mapped memory, has no data, is corrupted or empty, or has a chunk, stride or size that does not
 * fit the mapping or the frame. Every case starts from goodFrame and changes one field, or a few
 * related ones, through changed.
 */
#include "platform/linux/PipeWireFrameCheck.h"

#include <QtTest>

Q_DECLARE_METATYPE(PipeWireFrameDescription)

namespace {

// A 1920x1080 BGRx memfd buffer as the desktop sends it.
PipeWireFrameDescription goodFrame()
{
    PipeWireFrameDescription frame;
    frame.memory = PipeWireFrameDescription::Memory::Mapped;
    frame.hasData = true;
    // 1920 pixels of 4 bytes make a 7680-byte row, and 7680 x 1080 rows = 8294400 bytes, which is
    // both the whole mapping and the whole chunk.
    frame.mappedBytes = 8294400;
    frame.chunkOffset = 0;
    frame.chunkSize = 8294400;
    frame.chunkStride = 7680;
    frame.width = 1920;
    frame.height = 1080;
    return frame;
}

// Copies goodFrame and applies the given edit, so each row differs from the accepted frame only in
// what the edit changes.
template <typename Change> PipeWireFrameDescription changed(Change change)
{
    PipeWireFrameDescription frame = goodFrame();
    change(frame);
    return frame;
}

} // namespace

class TestPipeWireFrameCheck : public QObject
{
    Q_OBJECT
private slots:
    // offset and stride are compared only for accepted frames; rejected rows carry 0 for both.
    void layout_data()
    {
        QTest::addColumn<PipeWireFrameDescription>("frame");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("stride");

        QTest::newRow("desktop frame") << goodFrame() << true << 0 << 7680;
        QTest::newRow("padded rows") << changed([](auto& f) {
            f.chunkStride = 8192;
            // Rows of 8192 bytes leave the last 512 bytes of each unused, so size and mapping grow
            // to 8192 x 1080 for the chunk to still fit.
            f.chunkSize = 8192 * 1080;
            f.mappedBytes = 8192 * 1080;
        }) << true << 0 << 8192;
        QTest::newRow("offset inside the mapping") << changed([](auto& f) {
            f.chunkOffset = 4096;
            f.mappedBytes = 8294400 + 4096;
        }) << true << 4096 << 7680;
        QTest::newRow("cursor only, empty picture")
            << changed([](auto& f) { f.chunkSize = 0; }) << false << 0 << 0;
        QTest::newRow("graphics memory")
            << changed([](auto& f) { f.memory = PipeWireFrameDescription::Memory::Other; }) << false << 0
            << 0;
        QTest::newRow("no data") << changed([](auto& f) { f.hasData = false; }) << false << 0 << 0;
        QTest::newRow("corrupted") << changed([](auto& f) { f.corrupted = true; }) << false << 0 << 0;
        // 7676 is one pixel short of the 7680 bytes a 1920-pixel row needs.
        QTest::newRow("stride below a row")
            << changed([](auto& f) { f.chunkStride = 7676; }) << false << 0 << 0;
        QTest::newRow("negative stride")
            << changed([](auto& f) { f.chunkStride = -7680; }) << false << 0 << 0;
        QTest::newRow("chunk one byte short")
            << changed([](auto& f) { f.chunkSize = 8294399; }) << false << 0 << 0;
        // Offset 1 with the full 8294400-byte chunk ends at 8294401, one byte past the mapping.
        QTest::newRow("chunk past the mapping")
            << changed([](auto& f) { f.chunkOffset = 1; }) << false << 0 << 0;
        // 0xFFFFFFF0 + 8294400 passes 2^32, so a 32-bit sum would wrap to a small value that looks
        // in range.
        QTest::newRow("offset wraps 32 bits") << changed([](auto& f) {
            f.chunkOffset = 0xFFFFFFF0u;
            f.mappedBytes = 0xFFFFFFFFu;
        }) << false << 0 << 0;
        // 0x7FFFFFFF x 1080 rows does not fit in 32 bits, although each field alone does.
        QTest::newRow("stride times height overflows 32 bits") << changed([](auto& f) {
            f.chunkStride = 0x7FFFFFFF;
            f.chunkSize = 0xFFFFFFFFu;
            f.mappedBytes = 0xFFFFFFFFu;
        }) << false << 0 << 0;
        QTest::newRow("no size negotiated") << changed([](auto& f) { f.width = 0; }) << false << 0 << 0;
        QTest::newRow("absurd size") << changed([](auto& f) { f.height = kMaxPipeWireFrameSide + 1; })
                                     << false << 0 << 0;
    }
    void layout()
    {
        QFETCH(PipeWireFrameDescription, frame);
        QFETCH(bool, accepted);
        QFETCH(int, offset);
        QFETCH(int, stride);
        const std::optional<PipeWireFrameLayout> layout = checkPipeWireFrame(frame);
        QCOMPARE(layout.has_value(), accepted);
        if (layout) {
            QCOMPARE(int(layout->offset), offset);
            QCOMPARE(layout->stride, stride);
        }
    }
};

QTEST_APPLESS_MAIN(TestPipeWireFrameCheck)
#include "tst_pipewireframecheck.moc"
