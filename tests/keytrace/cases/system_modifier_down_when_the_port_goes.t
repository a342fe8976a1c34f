# The whole system: Shift is down when the port is pulled out, and its release is lost with the port. When
# the port is back the driver reads with every modifier up: Up is a plain arrow, not a selection, and Fn then
# q types 1.
system
at 500 send 2a
at 1000 port pull
at 1200 send aa
at 1500 port return
at 4000 send 48 c8
at 4200 send 73 f3
at 4300 send 10 90
run 5000
---
0 reads driver
1000 reads nobody
1500..3500 reads driver
4000 key 00 down
4000 key 00 up
4000 post 26 80 0 0
4000 post 26 20000 1 0
4000 pulse
4300 post 31 80 1 31
4300 post 31 20000 1 31
4300 pulse
