# The whole system on a desktop: a key held when the screen locks stops at once and is lifted, the driver lets
# go of the port and says so in its icon's tip; keys pressed while locked are never typed; the unlock brings
# the keyboard back. The same for the machine's sleep.
system
at 100 send 1e
at 520 session lock
at 600 send 9e 30 b0
at 1500 session unlock
at 2000 send 2e ae
at 3000 send 1e
at 3100 power sleep
at 3200 send 9e 30 b0
at 4000 power resume
at 4500 send 2e ae
run 5000
---
0 icon "Nimbra keyboard: reading COM1"
0 reads driver
100 post 41 80 1 61
100 post 41 20000 1 61
100 pulse
350 post 41 80 1 61
350 post 41 20000 1 61
350 pulse
500 post 41 80 1 61
500 post 41 20000 1 61
500 pulse
520 icon "Nimbra keyboard: screen locked"
520 reads nobody
1500 icon "Nimbra keyboard: reading COM1"
1500 reads driver
2000 post 43 80 1 63
2000 post 43 20000 1 63
2000 pulse
3000 post 41 80 1 61
3000 post 41 20000 1 61
3000 pulse
3100 icon "Nimbra keyboard: stopped for sleep"
3100 reads nobody
4000 icon "Nimbra keyboard: reading COM1"
4000 reads driver
4500 post 43 80 1 63
4500 post 43 20000 1 63
4500 pulse
