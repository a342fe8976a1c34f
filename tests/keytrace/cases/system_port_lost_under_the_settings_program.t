# The whole system: the port is pulled out while the settings program reads, with a key held, and put back
# 700 ms later. The held key stops repeating when the port goes (the keyboard is gone), and the settings
# program, its box still ticked, reads again within 2 s of the port's return.
system
at 500 settings start
at 3000 send 1e
at 3300 port pull
at 3600 send 9e
at 4000 port return
at 7000 send 30 b0
run 8000
---
0 reads driver
500 reads nobody
2500 reads settings
3000 post 41 80 1 61
3000 post 41 20000 1 61
3000 pulse
3250 post 41 80 1 61
3250 post 41 20000 1 61
3250 pulse
3300 reads nobody
4000..6000 reads settings
7000 post 42 80 1 62
7000 post 42 20000 1 62
7000 pulse
