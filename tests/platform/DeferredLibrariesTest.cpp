/*
 * Checks that the linear algebra libraries are absent from the process until OpenCV needs them,
 * then that results computed through them are right. Random systems with a known solution go
 * through cv::solve, and real and complex products through cv::gemm, each judged against plain
 * loops that do not use those libraries. The load checks at the start hold only if nothing earlier
 * in the same process has made such a call.
 */
#include <dlfcn.h>

#include <complex>
#include <cstddef>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

namespace vx {
namespace {

bool loaded(const char* soname) {
    // RTLD_NOLOAD makes dlopen answer whether the library is already in the process without
    // bringing it in, so asking beforehand does not spoil the later checks. RTLD_NOW is there
    // because dlopen demands a binding mode.
    return ::dlopen(soname, RTLD_NOW | RTLD_NOLOAD) != nullptr;
}

// A random matrix with a strong diagonal, so every decomposition below is well conditioned.
cv::Mat randomMatrix(int rows, int cols, int type, cv::RNG& rng) {
    cv::Mat matrix(rows, cols, type);
    rng.fill(matrix, cv::RNG::UNIFORM, -1.0, 1.0);
    // Entries lie between -1 and 1, so with 120 columns the other 119 entries of a row add up to
    // at most 119 in size, while the diagonal is at least 119. The type must be single-channel
    // CV_32F or CV_64F, since the other branch writes doubles.
    for (int i = 0; i < std::min(rows, cols); ++i) {
        if (type == CV_32F)
            matrix.at<float>(i, i) += static_cast<float>(cols);
        else
            matrix.at<double>(i, i) += cols;
    }
    return matrix;
}

// The product by plain loops, in double, of real or complex (two-channel) matrices.
cv::Mat plainProduct(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat a64, b64;
    a.convertTo(a64, CV_MAKETYPE(CV_64F, a.channels()));
    b.convertTo(b64, CV_MAKETYPE(CV_64F, b.channels()));
    cv::Mat product = cv::Mat::zeros(a.rows, b.cols, a64.type());
    for (int i = 0; i < a.rows; ++i)
        for (int j = 0; j < b.cols; ++j) {
            std::complex<double> sum;
            for (int k = 0; k < a.cols; ++k) {
                // The channel count of the first matrix decides for both, so the two must agree.
                // Two channels are real and imaginary parts: (1, 2) times (3, 4) gives (-5, 10).
                if (a.channels() == 1) {
                    sum += a64.at<double>(i, k) * b64.at<double>(k, j);
                } else {
                    const auto x = a64.at<cv::Vec2d>(i, k);
                    const auto y = b64.at<cv::Vec2d>(k, j);
                    sum += std::complex<double>(x[0], x[1]) * std::complex<double>(y[0], y[1]);
                }
            }
            if (a.channels() == 1)
                product.at<double>(i, j) = sum.real();
            else
                product.at<cv::Vec2d>(i, j) = cv::Vec2d(sum.real(), sum.imag());
        }
    return product;
}

double relativeError(const cv::Mat& found, const cv::Mat& expected) {
    cv::Mat found64;
    found.convertTo(found64, expected.type());
    // The largest absolute difference over the largest expected value. The conversion above comes
    // first because cv::norm needs both matrices in one type; an all-zero expectation would divide
    // by zero.
    return cv::norm(found64, expected, cv::NORM_INF) / cv::norm(expected, cv::NORM_INF);
}

// OpenCV hands matrices this large to LAPACK and BLAS, which the program opens on the first such
// call rather than at start; every argument must reach them as OpenCV passed it.
TEST(DeferredLibraries, LargeMatricesOpenLapackAndBlasOnFirstUseAndGetTheRightAnswers) {
    EXPECT_FALSE(loaded(VX_LAPACK_LIBRARY));
    EXPECT_FALSE(loaded(VX_BLAS_LIBRARY));
    EXPECT_FALSE(loaded(VX_GLX_LIBRARY));

    struct Solve {
        int rows, cols;
        cv::DecompTypes method;
        const char* name;
    };
    const Solve solves[] = {{120, 120, cv::DECOMP_LU, "LU"},
                            {120, 120, cv::DECOMP_CHOLESKY, "Cholesky"},
                            {60, 60, cv::DECOMP_SVD, "SVD"},
                            {110, 70, cv::DECOMP_QR, "QR, least squares"}};
    // A fixed seed gives the same matrices on each run, so a failure can be repeated.
    cv::RNG rng(20261217);
    for (const int type : {CV_32F, CV_64F}) {
        const double tolerance = type == CV_32F ? 1e-3 : 1e-9;
        for (const Solve& solve : solves) {
            SCOPED_TRACE(std::string(solve.name) + (type == CV_32F ? ", float" : ", double"));
            cv::Mat a = randomMatrix(solve.rows, solve.cols, type, rng);
            if (solve.method == cv::DECOMP_CHOLESKY) // symmetric positive definite
                a = a.t() * a;
            const cv::Mat x = randomMatrix(solve.cols, 2, type, rng);
            cv::Mat b;
            // The right-hand side is built from a chosen x, so the answer is known in advance. In
            // the 110 by 70 case it lies in the column space of the matrix, so the least-squares
            // solution is x itself and not just a close fit.
            plainProduct(a, x).convertTo(b, type);
            cv::Mat found;
            ASSERT_TRUE(cv::solve(a, b, found, solve.method));
            cv::Mat expected;
            x.convertTo(expected, CV_64F);
            EXPECT_LT(relativeError(found, expected), tolerance);
        }
        for (const int channels : {1, 2}) {
            SCOPED_TRACE(std::to_string(channels) + " channels");
            const int matrixType = CV_MAKETYPE(type, channels);
            // The three sizes 130, 120 and 110 all differ, so a dimension passed in the wrong
            // place cannot go unnoticed as it could with square matrices.
            cv::Mat a(130, 120, matrixType), b(120, 110, matrixType);
            rng.fill(a, cv::RNG::UNIFORM, -1.0, 1.0);
            rng.fill(b, cv::RNG::UNIFORM, -1.0, 1.0);
            cv::Mat product;
            cv::gemm(a, b, 1.0, cv::noArray(), 0.0, product);
            EXPECT_LT(relativeError(product, plainProduct(a, b)), tolerance);
        }
    }

    EXPECT_TRUE(loaded(VX_LAPACK_LIBRARY));
    EXPECT_TRUE(loaded(VX_BLAS_LIBRARY));
    // Matrix work must leave this library out of the process even after the other two have been
    // opened.
    EXPECT_FALSE(loaded(VX_GLX_LIBRARY));
}

} // namespace
} // namespace vx
