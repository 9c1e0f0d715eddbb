// The vehicle effort: the internal force at the surface's node that the design
// vehicle causes with its rectangle's lower-left corner at (VTX, VTY)
// (formula in influence/influence.h).
#include <cmath>
#include <cstddef>

#include "fem/kernel/element.h"
#include "influence/influence.h"

std::optional<double> vehicle_effort(const PlateModel& m, int n, const TVetorE& LISTA,
                                     const VehicleInput& vehicle, double tolerance,
                                     const std::function<void()>& singular_fit) {
    // The surface at a point of the deck; 0 outside it.
    auto VALORZ = [&](double x, double y) {
        const int32_t e = element_at(m, x, y);
        if (e == -1) return 0.0;
        bool singular = false;
        const double v = field_value(m, n, e, x, y, LISTA, singular);
        if (singular && singular_fit) singular_fit();
        return v;
    };
    double ESF = 0;

    // Wheels: the mean over the corners, the side midpoints and the quarter
    // points of the diagonals of the square contact area of side s.
    const double s = std::sqrt(vehicle.contact_area);
    for (const Wheel& wheel : vehicle.wheels) {
        const double cx = wheel.X + vehicle.VTX;
        const double cy = wheel.Y + vehicle.VTY;
        const double points[12][2] = {
            {cx - s / 2, cy - s / 2}, {cx + s / 2, cy - s / 2}, {cx + s / 2, cy + s / 2},
            {cx - s / 2, cy + s / 2}, {cx, cy - s / 2},         {cx + s / 2, cy},
            {cx, cy + s / 2},         {cx - s / 2, cy},         {cx - s / 4, cy - s / 4},
            {cx + s / 4, cy - s / 4}, {cx + s / 4, cy + s / 4}, {cx - s / 4, cy + s / 4}};
        double sum = 0;
        for (const auto& p : points)
            sum += VALORZ(p[0], p[1]);
        ESF = ESF + wheel.P * (sum / 12);
    }

    if (tolerance > std::fabs(ESF)) ESF = 0;
    const int SINAL = sign_of(ESF);

    // Elements of the same sign, over the whole deck. The area is taken
    // unsigned, as in the stiffness: an element numbered clockwise is loaded
    // like its counter-clockwise twin.
    const int corners = n == quadratic_nodes ? quadratic_nodes : linear_nodes;
    const TMatriz& NOS = m.NOS;
    for (int32_t e = 0; e < m.NELEM; ++e) {
        const TVetorI& nodes = m.ELEM[e];
        const double x0 = NOS[nodes[0]][0], y0 = NOS[nodes[0]][1];
        const double x1 = NOS[nodes[1]][0], y1 = NOS[nodes[1]][1];
        const double x2 = NOS[nodes[2]][0], y2 = NOS[nodes[2]][1];
        const double x3 = NOS[nodes[3]][0], y3 = NOS[nodes[3]][1];
        const double AREAELEM = std::fabs(0.5 * ((x2 - x0) * (y3 - y1) - (x3 - x1) * (y2 - y0)));
        double AUX = 0;
        for (int a = 0; a < corners; ++a)
            AUX += LISTA[nodes[a]];
        if (sign_of(AUX) == SINAL) {
            if (!vehicle.q) return std::nullopt;
            ESF = *vehicle.q * ((AUX / corners) * AREAELEM) + ESF;
        }
    }

    // No distributed load under the vehicle: its rectangle in 10 x 5 cells.
    const double DELTAX = vehicle.A / 10;
    const double DELTAY = vehicle.B / 5;
    for (int I = 0; I < 10; ++I)
        for (int J = 0; J < 5; ++J) {
            double AUX = 0;
            for (int W = 0; W <= 1; ++W)
                for (int K = 0; K <= 1; ++K)
                    AUX += VALORZ(vehicle.VTX + (I + K) * DELTAX, vehicle.VTY + (J + W) * DELTAY);
            if (sign_of(AUX) == SINAL) {
                if (!vehicle.q) return std::nullopt;
                ESF = ESF - *vehicle.q * (AUX * 0.25 * DELTAX * DELTAY);
            }
        }
    return ESF;
}
