# The whole system: Shift is down when the settings program starts, and its release goes to the settings
# program. When the settings program is cancelled the driver takes the keyboard back with every modifier up:
# Fn then q types 1 (not the Windows key and q), and Up is a plain arrow, not a selection.
system
at 500 send 2a
at 1000 settings start
at 3500 send aa
at 5000 settings cancel
at 6000 send 73 f3
at 6100 send 10 90
at 6300 send 48 c8
run 7000
---
0 reads driver
1000 reads nobody
3000 reads settings
5000 reads nobody
5000 reads driver
6100 post 31 80 1 31
6100 post 31 20000 1 31
6100 pulse
6300 key 00 down
6300 key 00 up
6300 post 26 80 0 0
6300 post 26 20000 1 0
6300 pulse
