# The whole system: keys typed while the driver's output thread is held up, and the settings program started
# meanwhile. At the release the driver reads no further byte; the keys it read before are typed when the
# output thread runs again, before the driver lets the port go, and never after the take-back when the
# settings program is cancelled (into whatever window is in front then).
system
at 1000 stall output 600
at 1050 send 1e 9e 30 b0
at 1100 settings start
at 5000 settings cancel
at 6000 send 2e ae
run 7000
---
0 reads driver
1100 reads nobody
1600 post 41 80 1 61
1600 post 41 20000 1 61
1600 pulse
1600 post 42 80 1 62
1600 post 42 20000 1 62
1600 pulse
3100 reads settings
5000 reads nobody
5000 reads driver
6000 post 43 80 1 63
6000 post 43 20000 1 63
6000 pulse
