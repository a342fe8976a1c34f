# The whole system: the adapter is away when the settings program starts. Its page tries for a while, says
# "Unable to open the port" and shows the keyboard off; the keyboard is the driver's again at once (nothing is
# stored), so the driver reads as soon as the adapter is back, and a tick takes it into the settings program.
system
at 100 port pull
at 500 settings start
at 6000 port return
at 9000 send 1e 9e
at 9500 settings tick
at 12000 send 30 b0
run 13000
---
0 reads driver
100 reads nobody
5500 box "Unable to open the port"
6000..6600 reads driver
9000 post 41 80 1 61
9000 post 41 20000 1 61
9000 pulse
9500 reads nobody
9500..9700 reads settings
12000 post 42 80 1 62
12000 post 42 20000 1 62
12000 pulse
