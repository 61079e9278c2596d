// The real ONVIF client against our device: discovers it by a multicast probe, connects, and
// prints what it read as one JSON line. With "credentials" it connects straight to the given
// address with a user name and password and prints the error it gets.
'use strict';
const onvif = require('onvif');

function done(result, code) {
	process.stdout.write(JSON.stringify(result) + '\n', () => process.exit(code));
}

function readDevice(cam, found) {
	cam.connect((err) => {
		if (err) return done(Object.assign(found, { error: String(err.message || err) }), 1);
		cam.getDeviceInformation((err, info) => {
			if (err) return done(Object.assign(found, { error: String(err.message || err) }), 1);
			cam.getStreamUri({ protocol: 'RTSP' }, (err, stream) => {
				if (err) return done(Object.assign(found, { error: String(err.message || err) }), 1);
				done(Object.assign(found, {
					model: info.model,
					manufacturer: info.manufacturer,
					profiles: (cam.profiles || []).length,
					uri: stream.uri,
				}), 0);
			});
		});
	});
}

const [mode, host, port] = process.argv.slice(2);
if (mode === 'credentials') {
	const cam = new onvif.Cam({ hostname: host, port: Number(port), username: 'admin', password: 'secret', autoconnect: false });
	cam.connect((err) => done({ error: err ? String(err.message || err) : '' }, err ? 0 : 1));
} else {
	onvif.Discovery.on('error', () => {});
	let reading = false;
	onvif.Discovery.on('device', (cam, rinfo, xml) => {
		if (reading) return;
		reading = true;
		const address = /<[^>]*Address>([^<]*)</.exec(xml || '');
		// A connection of our own: the one the discovery made for itself may still be busy.
		const own = new onvif.Cam({ hostname: cam.hostname, port: cam.port, path: cam.path, autoconnect: false });
		readDevice(own, { urn: address ? address[1] : '', xaddrs: (cam.xaddrs || []).map(String) });
	});
	// The answer ends the wait; the time-out only reports a device never found.
	onvif.Discovery.probe({ timeout: 60000 }, () => done({ error: 'not discovered' }, 1));
}
