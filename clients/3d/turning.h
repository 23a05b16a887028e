// Sine and cosine for the viewer's rotation, without a maths library: the angle is brought into
// [-pi, pi] and a Taylor polynomial does the rest, closer than a pixel's worth at any window size.
#pragma once

inline constexpr double turning_pi = 3.14159265358979323846;

inline double turning_sine(double angle) {
  const double turn = 2 * turning_pi;
  const auto whole = static_cast<long long>(angle / turn);
  angle -= static_cast<double>(whole) * turn;
  if (angle > turning_pi) angle -= turn;
  if (angle < -turning_pi) angle += turn;
  const double squared = angle * angle;
  double term = angle;
  double sum = angle;
  for (int n = 1; n < 12; ++n) {
    term *= -squared / ((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

inline double turning_cosine(double angle) {
  return turning_sine(angle + turning_pi / 2);
}
