// Measures the colour conversion of one screen picture with every kernel this processor has, at
// 1920x1080, 2560x1600 and 3840x2160 (or the sizes given), on random pixels: the best and the
// median of 40 conversions each, and the largest difference from the written-out loop's samples.
//
//   build/bench_conversion [WIDTHxHEIGHT ...]
#include "streaming/PictureToYuv420.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSize>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Owns one conversion's output planes, with chroma sizes rounded up: 1921x1081 gives 961x541
// chroma samples. out points into these vectors, so a Planes is used in place, never copied.
struct Planes
{
    std::vector<uint8_t> y, u, v;
    Yuv420Planes out;
    explicit Planes(QSize size)
    {
        const int chromaWidth = (size.width() + 1) / 2;
        const size_t chromaSamples = size_t(chromaWidth) * size_t((size.height() + 1) / 2);
        y.resize(size_t(size.width()) * size_t(size.height()));
        u.resize(chromaSamples);
        v.resize(chromaSamples);
        out = Yuv420Planes{y.data(), size.width(), u.data(), v.data(), chromaWidth};
    }
};

// Largest absolute difference over every Y, U and V sample. Both sides must have the same size,
// since q is indexed by p's size.
int largestDifference(const Planes& a, const Planes& b)
{
    int largest = 0;
    const auto compare = [&largest](const std::vector<uint8_t>& p, const std::vector<uint8_t>& q) {
        for (size_t i = 0; i < p.size(); ++i)
            largest = std::max(largest, std::abs(int(p[i]) - int(q[i])));
    };
    compare(a.y, b.y);
    compare(a.u, b.u);
    compare(a.v, b.v);
    return largest;
}

void measure(QSize size)
{
    std::vector<quint32> pixels(size_t(size.width()) * size_t(size.height()));
    // A fixed seed gives each run and each kernel the same random pixels, the fourth byte of each
    // pixel included.
    QRandomGenerator(1).fillRange(pixels.data(), pixels.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(pixels.data());
    const int bytesPerLine = 4 * size.width();
    Planes reference(size);
    // The written-out kernel's result is the reference, so its own row reports a difference of 0.
    convertBgr0ToYuv420With(Yuv420Kernel::WrittenOut, bytes, bytesPerLine, size.width(), size.height(),
                            reference.out);
    const std::pair<Yuv420Kernel, const char*> kernels[] = {{Yuv420Kernel::WrittenOut, "written-out"},
                                                            {Yuv420Kernel::Sse2, "SSE2"},
                                                            {Yuv420Kernel::Avx2, "AVX2"}};
    for (const auto& kernel : kernels) {
        // Kernels this processor lacks are skipped.
        if (!yuv420KernelIsAvailable(kernel.first))
            continue;
        Planes planes(size);
        std::vector<double> times;
        for (int i = 0; i < 40; ++i) {
            QElapsedTimer timer;
            timer.start();
            convertBgr0ToYuv420With(kernel.first, bytes, bytesPerLine, size.width(), size.height(),
                                    planes.out);
            // Times are kept in milliseconds.
            times.push_back(timer.nsecsElapsed() / 1e6);
        }
        // After sorting, the best is at the front and the median at index 20 of the 40 times.
        std::sort(times.begin(), times.end());
        std::printf("%dx%d %-11s best %.2f ms, median %.2f ms; largest difference %d%s\n", size.width(),
                    size.height(), kernel.second, times.front(), times[times.size() / 2],
                    largestDifference(reference, planes),
                    kernel.first == fastestYuv420Kernel() ? " (used by the stream)" : "");
    }
}

} // namespace

int main(int argc, char* argv[])
{
    std::vector<QSize> sizes;
    for (int i = 1; i < argc; ++i) {
        const QStringList parts = QString::fromLocal8Bit(argv[i]).split(QLatin1Char('x'));
        // "1920x1080" splits into two parts. Any other form, or a zero or unparsable side (toInt
        // gives 0, so the size is empty), stops with the usage text and status 2.
        const QSize size = parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
        if (size.isEmpty()) {
            std::fprintf(stderr, "usage: bench_conversion [WIDTHxHEIGHT ...]\n");
            return 2;
        }
        sizes.push_back(size);
    }
    // With no sizes given, three common screen sizes are measured.
    if (sizes.empty())
        sizes = {QSize(1920, 1080), QSize(2560, 1600), QSize(3840, 2160)};
    for (const QSize& size : sizes)
        measure(size);
    return 0;
}
