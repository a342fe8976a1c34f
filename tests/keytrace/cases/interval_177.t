# Interval 177 gives 50 slices of 3 ms: a repeat every 150 ms. Delay 299 gives 50 slices of 5 ms.
interval 177
delay 299
at 7 send 12
at 800 send 92
run 900
---
7 post 45 80 1 65
7 post 45 20000 1 65
7 pulse
257 post 45 80 1 65
257 post 45 20000 1 65
257 pulse
407 post 45 80 1 65
407 post 45 20000 1 65
407 pulse
557 post 45 80 1 65
557 post 45 20000 1 65
557 pulse
707 post 45 80 1 65
707 post 45 20000 1 65
707 pulse
