// The real ONVIF client against our device: discovers it by a multicast probe, connects, and
// prints what it read as one JSON line. With "credentials" it connects straight to the given
// address with the given user name and password, asks for the stream address and prints the
// error it gets ("" when none) and the address.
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

const [mode, host, port, username, password] = process.argv.slice(2);
if (mode === 'credentials') {
	const cam = new onvif.Cam({ hostname: host, port: Number(port), username, password, autoconnect: false });
	const fail = (err) => done({ error: String((err && err.message) || err || 'failed') }, 0);
	// The client keeps connecting when the profiles are refused; the device information tells.
	cam.connect((err) => {
		if (err) return fail(err);
		cam.getDeviceInformation((err) => {
			if (err) return fail(err);
			try {
				cam.getStreamUri({ protocol: 'RTSP' }, (err, stream) => (err ? fail(err) : done({ error: '', uri: stream.uri }, 0)));
			} catch (e) {
				fail(e);
			}
		});
	});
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
