#!/usr/bin/env python3
"""Expected values of the synthetic power run in power_computation_test.cpp, worked out
from the power computation's formulas with 32-bit float arithmetic (each operation
rounded to a float), independently of the program. Prints the C++ rows of the fixture.

The run: gear 2, throttle 50 % (never full load), 15 samples 25 ms apart (the ECU's
power-mode rate), speed from 30.0 km/h rising 0.4 km/h per sample (+4, what gear 2's
glitch limit lets pass), rpm from 1500 rising 64 per sample (below its limit of 175).
Every value that is rounded lies at least 0.02 away from a tie, so a last-bit difference
in the float arithmetic cannot change an expected integer.
Car: 1500 kg, rolling resistance 0.015, CdA 0.6. Gear 2 below 80 km/h: smoothing
window w = 4, derivative window n = 8, peak window p = 3.
"""
import struct


def f(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def rnd(x):
    assert x == int(x) or abs(abs(x - int(x)) - 0.5) > 0.02, x
    return int(round(x))  # halves to even


def fsum(values):
    s = f(0.0)
    for v in values:
        s = f(s + f(v))
    return s


N = 15
t = [25 * i for i in range(N)]
speed = [300 + 4 * i for i in range(N)]
rpm = [1500 + 64 * i for i in range(N)]
weight, rr, cda = 1500, f(0.015), f(0.6)
w, n, p = 4, 8, 3

sm_speed, sm_rpm, raw_p, raw_t, pw, tq, hp_out, tq_out = [], [], [], [], [], [], [], []
for i in range(N):
    first = 0 if i < w else i - w + 1
    cnt = f(i - first + 1)
    sm_speed.append(rnd(f(fsum(speed[first:i + 1]) / cnt)))
    rpm_mean = f(fsum(rpm[first:i + 1]) / cnt)
    sm_rpm.append(rnd(rpm_mean))
    hp = tqv = f(0.0)
    if i <= 4:
        raw_p.append(0)
        raw_t.append(0)
    else:
        if i < n + 2:
            m = i
            es, ls = fsum(speed[0:i]), fsum(speed[1:i + 1])
            et, lt = fsum(t[0:i]), fsum(t[1:i + 1])
        else:
            m = n
            ls, es = fsum(sm_speed[i - n + 1:i + 1]), fsum(sm_speed[i - n - 1:i - 1])
            lt, et = fsum(t[i - n + 1:i + 1]), fsum(t[i - n - 1:i - 1])
        fm = f(m)
        vA = f(f(es / f(36.0)) / fm)
        vB = f(f(ls / f(36.0)) / fm)
        tA = f(f(et / f(1000.0)) / fm)
        tB = f(f(lt / f(1000.0)) / fm)
        a = f(f(vB - vA) / f(tB - tA))
        rolling = f(f(f(weight) * rr) * f(9.81))
        air = f(f(f(vB * f(0.645)) * vB) * cda)
        inertia = f(f(weight) * a)
        hp = f(f(f(f(f(rolling + air) + inertia) * vB) / f(1000.0)) * f(1.36))
        tqv = f(f(hp * f(7220.0)) / rpm_mean)
        raw_p.append(rnd(hp))
        raw_t.append(rnd(max(tqv, 0.0)))
    if i > 4:
        first = 5 if i < p + 4 else i - p + 1
        c = f(i - first + 1)
        hp = f(fsum(raw_p[first:i + 1]) / c)
        tqv = f(fsum(raw_t[first:i + 1]) / c)
    hp_out.append(hp)
    tq_out.append(tqv)
    pw.append(rnd(hp))
    tq.append(rnd(tqv))

def cf(x):
    text = '%.7g' % x
    return (text if '.' in text else text + '.0') + 'f'


for i in range(N):
    print('      {%d, %d, %d, %d, %d, %s, %s},' %
          (i, raw_p[i], raw_t[i], pw[i], tq[i], cf(hp_out[i]), cf(tq_out[i])))
